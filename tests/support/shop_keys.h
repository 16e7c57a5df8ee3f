#pragma once

namespace pasaje::test {

// The foreign keys a shop would declare among the eleven tables of its destination.
inline constexpr const char* kShopKeys =
    "alter table CUENTAS add constraint FK_CUENTAS_VENDEDOR foreign key (VENDEDOR) references VENDEDORES;\n"
    "alter table CUENTAS add constraint FK_CUENTAS_LISTA foreign key (LISTA) references LISTAS;\n"
    "alter table NIVEL2 add constraint FK_NIVEL2 foreign key (NIVEL1) references NIVEL1;\n"
    "alter table NIVEL3 add constraint FK_NIVEL3 foreign key (NIVEL1, NIVEL2) references NIVEL2;\n"
    "alter table NIVEL4 add constraint FK_NIVEL4 foreign key (NIVEL1, NIVEL2, NIVEL3) references NIVEL3;\n"
    "alter table ARTICULOS add constraint FK_ARTICULOS foreign key (NIVEL1, NIVEL2, NIVEL3, NIVEL4) references NIVEL4;\n"
    "alter table DIRECCIONES add constraint FK_DIRECCIONES foreign key (CUENTA) references CUENTAS;\n"
    "alter table COMUNICACIONES add constraint FK_COMUNICACIONES foreign key (CUENTA) references CUENTAS;\n"
    "alter table COEFICIENTES add constraint FK_COEFICIENTES_LISTA foreign key (LISTA) references LISTAS;\n"
    "alter table COEFICIENTES add constraint FK_COEFICIENTES_NIVEL2 foreign key (NIVEL1, NIVEL2) references NIVEL2;\n"
    "commit;\n";

// One new row in each of the eleven tables, each referring to the new rows of the
// tables its keys name.
inline constexpr const char* kNewRows =
    "insert into NIVEL1 (CODIGO, NOMBRE) values (90, 'Nuevo');"
    "insert into NIVEL2 (NIVEL1, CODIGO, NOMBRE) values (90, 1, 'Nuevo');"
    "insert into NIVEL3 (NIVEL1, NIVEL2, CODIGO, NOMBRE) values (90, 1, 1, 'Nuevo');"
    "insert into NIVEL4 (NIVEL1, NIVEL2, NIVEL3, CODIGO, NOMBRE) values (90, 1, 1, 1, 'Nuevo');"
    "insert into ARTICULOS (CODIGO, DESCRIPCION, NIVEL1, NIVEL2, NIVEL3, NIVEL4) values (990001, 'Nuevo', 90, 1, 1, 1);"
    "insert into VENDEDORES (CODIGO, NOMBRE) values (900, 'Nueva');"
    "insert into LISTAS (CODIGO, NOMBRE) values (900, 'Nueva');"
    "insert into CUENTAS (CODIGO, TIPO, RAZON_SOCIAL, VENDEDOR, LISTA) values (990001, 'C', 'Nueva', 900, 900);"
    "insert into DIRECCIONES (CUENTA, NUMERO, TIPO) values (990001, 1, 'Fiscal');"
    "insert into COMUNICACIONES (CUENTA, NUMERO, TIPO, VALOR) values (990001, 1, 'Tel', '1');"
    "insert into COEFICIENTES (ID, LISTA, NIVEL1, NIVEL2) values (990001, 900, 90, 1);"
    "commit;";

}  // namespace pasaje::test
