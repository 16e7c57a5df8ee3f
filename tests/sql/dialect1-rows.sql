-- Rows for tests/sql/dialect1-schema.sql, computed by the server as a dialect-1 database
-- computes them: every quotient keeps all the bits of its double, whatever the scale.

set term ^;
execute block as
declare i integer;
declare j integer;
declare cents integer;
declare crlf varchar(2);
begin
  crlf = ascii_char(13) || ascii_char(10);
  i = 1;
  while (i <= 10) do
  begin
    insert into NIVEL1 values (:i, 'Rubro ' || :i || iif(mod(:i, 3) = 0, ' ''especial''', ''),
      iif(mod(:i, 4) = 0, null, 'R' || :i), mod(:i, 5) <> 0);
    j = 1;
    while (j <= 4) do
    begin
      insert into NIVEL2 values (:i, :j, 'Subrubro ' || :i || '.' || :j, iif(mod(:i + :j, 3) = 0, null, :i || '.' || :j));
      insert into NIVEL3 values (:i, :j, 1, 'Familia única ' || :i || '.' || :j);
      insert into NIVEL4 values (:i, :j, 1, :i * 10 + :j, 'Línea ' || :i || '.' || :j,
        iif(mod(:j, 4) = 0, null, (mod(:i * 31 + :j, 600) - 50) / 7));
      j = j + 1;
    end
    i = i + 1;
  end

  i = 1;
  while (i <= 400) do
  begin
    cents = 99 + mod(:i * 7919, 4999901);
    insert into ARTICULOS (CODIGO, CODIGO_BARRAS, DESCRIPCION, NIVEL1, NIVEL2, NIVEL3, NIVEL4, UNIDAD,
      PRECIO, PRECIO_MAYORISTA, COSTO, ALICUOTA_IVA, STOCK, PESO, ACTIVO, FECHA_ALTA,
      ULTIMA_MODIFICACION, NOTAS, FOTO)
    values (:i, iif(mod(:i, 17) = 0, null, '779' || lpad(mod(:i * 104729, 10000000), 10, '0')),
      'Artículo ''' || :i || ''' de Peña', 1 + mod(:i, 10), 1 + mod(:i, 4), 1, 11 + mod(:i, 4),
      decode(mod(:i, 3), 0, 'u', 1, 'kg', 'l'),
      -- cost times a coefficient, as a price list computes it
      iif(mod(:i, 23) = 0, null, :cents / 100 * (1 + mod(:i, 37) / 7)),
      :cents / 100 * 0.9137 / 3 * iif(mod(:i, 5) = 0, -1, 1),
      :cents * 0.00613457 / 7,
      iif(mod(:i, 53) = 0, null, decode(mod(:i, 4), 0, 21, 1, 10.5, 2, 27, 0)),
      iif(mod(:i, 13) = 0, null, :i / 3),
      iif(mod(:i, 19) = 0, null, (1 + mod(:i, 500)) / 7),
      iif(mod(:i, 97) = 0, null, mod(:i, 11) <> 0),
      dateadd(-mod(:i * 7, 6000) day to cast('2024-12-31' as date)),
      dateadd(mod(:i * 7919, 63072000) second to cast('2023-01-01 00:00:00' as date))
        + mod(:i * 6151, 10000) / 864000000,
      decode(mod(:i, 4), 0, 'Línea 1' || :crlf || 'Línea 2; saldo en €', 1, 'O''Brien', null),
      iif(mod(:i, 10) = 1, x'89504E470D0A1A0A00' || ascii_char(128 + mod(:i, 128)) || x'0027FF00', null));
    i = i + 1;
  end

  i = 1;
  while (i <= 200) do
  begin
    insert into CUENTAS values (:i, iif(mod(:i, 5) = 0, 'P', 'C'), 'Cuenta ' || :i || ' de D''Alessandro',
      iif(mod(:i, 4) = 0, 'Almacén ''El Ñandú''', null),
      20000000000 + mod(:i * 7919, 99999999) * 10 + mod(:i, 10),
      (mod(:i * 104729, 20000000) - 5000000) / 300,
      iif(mod(:i, 6) = 0, null, 1000 * mod(:i, 500) / 3 + 0.005),
      iif(mod(:i, 8) = 0, null, mod(:i, 21) / 3),
      1 + mod(:i, 10), 1 + mod(:i, 4),
      dateadd(-mod(:i * 11, 7000) day to cast('2024-12-31' as date)),
      iif(mod(:i, 10) = 0, null, dateadd(mod(:i * 6151, 63072000) second to cast('2023-01-01' as date))),
      iif(mod(:i, 43) = 0, null, mod(:i, 23) = 0),
      iif(mod(:i, 7) = 0, 'Entregar por la mañana.' || :crlf || 'Pide factura "A".', null));
    insert into DIRECCIONES values (:i, 1, 'Fiscal', 'O''Higgins', 100 + mod(:i * 13, 9000),
      iif(mod(:i, 4) = 0, mod(:i, 20), null), null, 'Córdoba', 'Córdoba', 'X5000ABC',
      iif(mod(:i, 11) = 0, null, -(22000000 + mod(:i * 7919, 32000000)) / 7000000),
      -(53000000 + mod(:i * 104729, 20000000)) / 1000000);
    insert into COMUNICACIONES values (:i, 1, 'Teléfono', '+54 351 4' || lpad(mod(:i * 7919, 1000000), 6, '0'),
      iif(mod(:i, 5) = 0, null, 'Inés Núñez'),
      dateadd(15 * mod(:i, 16) minute to cast('1899-12-30 08:00:00' as date)),
      iif(mod(:i, 3) = 0, null, cast('1899-12-30 23:59:59.9999' as date)),
      iif(mod(:i, 29) = 0, null, mod(:i, 2) = 0));
    i = i + 1;
  end

  i = 1;
  while (i <= 20) do
  begin
    insert into VENDEDORES values (:i, 'Vendedor ' || :i, 20000000 + :i * 7919, 'NOA',
      iif(mod(:i, 7) = 0, null, 'vendedor' || :i || '@distribuidora.com.ar'),
      0.0125 + mod(:i, 40) / 7, 150000 + :i * 1234.56 / 7, cast('2024-06-30' as date) - :i * 97,
      mod(:i, 10) <> 0);
    insert into LISTAS values (:i, 'Lista ' || :i, 'ARS', mod(:i * 7, 300) / 7 - 5, :i / 7,
      mod(:i, 2) = 1, cast('2024-12-31' as date) - :i * 30, null,
      cast('2023-01-01' as date) + mod(:i * 4321, 10000) / 8640);
    j = 1;
    while (j <= 10) do
    begin
      insert into COEFICIENTES values (5000100100 + :i * 100 + :j, :i, :j, 1 + mod(:j, 4),
        1 + (:i * 10 + :j) / 700, mod(:i * 10 + :j, 900) / 7000,
        iif(mod(:j, 3) = 0, null, (:i - :j) / 70000000),
        mod(:j, 5), cast('2024-01-01' as date) + :i + :j / 24, 'Coeficiente ' || :i || '.' || :j);
      j = j + 1;
    end
    i = i + 1;
  end
end^
set term ;^
commit;
