#pragma once

namespace pasaje {

// The tables of a run, in their order: the window's run and the unattended one.
inline constexpr const char* kTablas[] = {"Nivel1",      "Nivel2",         "Nivel3",     "Nivel4", "Articulos", "Cuentas",
                                          "Direcciones", "Comunicaciones", "Vendedores", "Listas", "Coeficientes"};

}  // namespace pasaje
