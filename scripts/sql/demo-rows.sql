-- A few hand-made rows per table for the demo source "Distribuidora", on top of what
-- generate-demo-data makes (whose keys start at 1): these use keys from 901 (SMALLINT),
-- 9000001 (INTEGER) and 9000000001 (BIGINT) on, or at the ends of the key's type (never
-- the lowest BIGINT: Firebird 3 range scans miss it), and hold the awkward values: NULL in
-- every nullable column, apostrophes, commas, trailing blanks, CR LF and LF, accented
-- WIN1252 text, the extremes of the integer types, numbers that need an exponent,
-- midnight and fractional timestamps, binary data with NUL bytes, values longer than one
-- literal and doubles that no decimal text carries.
-- Run with isql-fb -q -b -ch UTF8 -i demo-rows.sql DATABASE (the file is UTF-8).

insert into NIVEL1 (CODIGO, NOMBRE, ABREVIATURA, ACTIVO) values (901, 'Artículos de "O''Higgins"', 'ab', true);
insert into NIVEL1 (CODIGO, NOMBRE, ABREVIATURA, ACTIVO) values (902, 'Menú, ñandú y pingüino €', null, false);
insert into NIVEL1 (CODIGO, NOMBRE, ABREVIATURA, ACTIVO) values (-32768, '''''', 'ÑÁÜ€', true);

insert into NIVEL2 (NIVEL1, CODIGO, NOMBRE, ABREVIATURA) values (901, 1, 'Sin abreviatura', null);
insert into NIVEL2 (NIVEL1, CODIGO, NOMBRE, ABREVIATURA) values (901, 32767, 'Blancos al final   ', 'x   ');

insert into NIVEL3 (NIVEL1, NIVEL2, CODIGO, NOMBRE) values (901, 1, 1, 'Familia D''Alessandro');
insert into NIVEL3 (NIVEL1, NIVEL2, CODIGO, NOMBRE) values (901, 1, 2, 'Coma, punto. y punto y coma;');

insert into NIVEL4 (NIVEL1, NIVEL2, NIVEL3, CODIGO, NOMBRE, MARGEN) values (901, 1, 1, 9000001, 'Margen negativo', -327.68);
insert into NIVEL4 (NIVEL1, NIVEL2, NIVEL3, CODIGO, NOMBRE, MARGEN) values (901, 1, 1, 9000002, 'Margen máximo', 327.67);
insert into NIVEL4 (NIVEL1, NIVEL2, NIVEL3, CODIGO, NOMBRE, MARGEN) values (901, 1, 2, 9000003, 'Sin margen', null);

insert into ARTICULOS (CODIGO, CODIGO_BARRAS, DESCRIPCION, NIVEL1, NIVEL2, NIVEL3, NIVEL4, UNIDAD,
  PRECIO, PRECIO_MAYORISTA, COSTO, ALICUOTA_IVA, STOCK, PESO, ACTIVO, FECHA_ALTA,
  ULTIMA_MODIFICACION, NOTAS, FOTO)
values (9000001, '7790000000017', 'Café "Don Pepe" 1,5 kg', 901, 1, 1, 9000001, 'kg',
  12.50, 1234.5678, 0.000001, 21.00, 1234.5, 0.1, true, '2024-02-29',
  '2024-03-05 10:20:30.1234',
  'Primera línea' || ascii_char(13) || ascii_char(10) || 'Segunda línea' || ascii_char(10) || 'Tercera: 12,50 €',
  x'89504E470D0A1A0A0000000D4948445200000001000000010806000000');
insert into ARTICULOS (CODIGO, CODIGO_BARRAS, DESCRIPCION, NIVEL1, NIVEL2, NIVEL3, NIVEL4, UNIDAD,
  PRECIO, PRECIO_MAYORISTA, COSTO, ALICUOTA_IVA, STOCK, PESO, ACTIVO, FECHA_ALTA,
  ULTIMA_MODIFICACION, NOTAS, FOTO)
values (9000002, null, 'Todo NULL salvo la clave', null, null, null, null, null,
  null, null, null, null, null, null, null, null, null, null, null);
insert into ARTICULOS (CODIGO, CODIGO_BARRAS, DESCRIPCION, NIVEL1, NIVEL2, NIVEL3, NIVEL4, UNIDAD,
  PRECIO, PRECIO_MAYORISTA, COSTO, ALICUOTA_IVA, STOCK, PESO, ACTIVO, FECHA_ALTA,
  ULTIMA_MODIFICACION, NOTAS, FOTO)
values (9000003, '0000000000000', 'Extremos: precio negativo, exponentes', 902, 32767, -32768, -2147483648, 'u',
  -0.05, 99999999999999.9999, 999999999.999999, 0, 0.00001, 1e15, false, '1899-12-30',
  '2024-12-31 00:00:00', '', x'00');
insert into ARTICULOS (CODIGO, CODIGO_BARRAS, DESCRIPCION, NIVEL1, NIVEL2, NIVEL3, NIVEL4, UNIDAD,
  PRECIO, PRECIO_MAYORISTA, COSTO, ALICUOTA_IVA, STOCK, PESO, ACTIVO, FECHA_ALTA,
  ULTIMA_MODIFICACION, NOTAS, FOTO)
values (2147483647, '7790000000024', 'Artículo de O''Brien ''ñ''', 1, 1, 1, 1, 'caj',
  100.00, 0, -123456.123456, 105.00, -2.5e-7, -3.4e38, true, '2000-01-01',
  '2000-01-01 23:59:59.9999', 'Una sola línea con apóstrofo: l''été', x'00FF00FE0D0A1A00');

-- A picture of 100 KB holding every byte value, notes longer than one literal, and a stock
-- of 0.051492776936758036, which no decimal text gives the server exactly (written here as
-- the product that is exactly that double).
insert into ARTICULOS (CODIGO, CODIGO_BARRAS, DESCRIPCION, NIVEL1, NIVEL2, NIVEL3, NIVEL4, UNIDAD,
  PRECIO, PRECIO_MAYORISTA, COSTO, ALICUOTA_IVA, STOCK, PESO, ACTIVO, FECHA_ALTA,
  ULTIMA_MODIFICACION, NOTAS, FOTO)
values (9000004, '7790000000031', 'Foto grande y notas largas', 901, 1, 1, 9000001, 'u',
  1.99, 1.5, 0.75, 21.00, 3710445616394489 * power(2e0, -56), 2.5, true, '2024-06-30',
  '2024-06-30 08:00:00',
  rpad(cast('' as blob sub_type text), 70000, 'Línea de ''notas'', € ' || ascii_char(13) || ascii_char(10)
    || 'sólo LF' || ascii_char(10) || 'sólo CR' || ascii_char(13)),
  rpad(cast(x'' as blob sub_type binary), 102400, x'000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F404142434445464748494A4B4C4D4E4F505152535455565758595A5B5C5D5E5F606162636465666768696A6B6C6D6E6F707172737475767778797A7B7C7D7E7F808182838485868788898A8B8C8D8E8F909192939495969798999A9B9C9D9E9FA0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBFC0C1C2C3C4C5C6C7C8C9CACBCCCDCECFD0D1D2D3D4D5D6D7D8D9DADBDCDDDEDFE0E1E2E3E4E5E6E7E8E9EAEBECEDEEEFF0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF'));

insert into CUENTAS (CODIGO, TIPO, RAZON_SOCIAL, NOMBRE_FANTASIA, CUIT, SALDO, LIMITE_CREDITO,
  DESCUENTO, VENDEDOR, LISTA, FECHA_ALTA, ULTIMA_COMPRA, BLOQUEADA, OBSERVACIONES)
values (9000001, 'C', 'O''Brien & D''Alessandro S.A.', 'Almacén ''La Esquina''', 30712345679,
  -1234567.89, 9999999999.99, 12.5, 901, 901, '2010-05-25', '2024-05-25 18:30:00.5', false,
  'Cobrar los martes.' || ascii_char(13) || ascii_char(10) || 'No entregar sábados.');
insert into CUENTAS (CODIGO, TIPO, RAZON_SOCIAL, NOMBRE_FANTASIA, CUIT, SALDO, LIMITE_CREDITO,
  DESCUENTO, VENDEDOR, LISTA, FECHA_ALTA, ULTIMA_COMPRA, BLOQUEADA, OBSERVACIONES)
values (9000002, 'P', 'Müller Hnos. Importación y Exportación', null, null,
  null, null, null, null, null, null, null, null, null);
insert into CUENTAS (CODIGO, TIPO, RAZON_SOCIAL, NOMBRE_FANTASIA, CUIT, SALDO, LIMITE_CREDITO,
  DESCUENTO, VENDEDOR, LISTA, FECHA_ALTA, ULTIMA_COMPRA, BLOQUEADA, OBSERVACIONES)
values (9000003, 'C', 'Núñez, José Ángel', 'Kiosco "El Pingüino"', 9223372036854775807,
  0, 0.01, -327.68, -32768, 32767, '2024-01-01', '2024-01-01 00:00:00', true, '');

insert into DIRECCIONES (CUENTA, NUMERO, TIPO, CALLE, ALTURA, PISO, DEPARTAMENTO, LOCALIDAD,
  PROVINCIA, CODIGO_POSTAL, LATITUD, LONGITUD)
values (9000001, 1, 'Fiscal', 'Av. O''Higgins', 1234, '10', '''B''', 'San Nicolás de los Arroyos',
  'Buenos Aires', 'B2900ABC', -33.333333, -60.216667);
insert into DIRECCIONES (CUENTA, NUMERO, TIPO, CALLE, ALTURA, PISO, DEPARTAMENTO, LOCALIDAD,
  PROVINCIA, CODIGO_POSTAL, LATITUD, LONGITUD)
values (9000001, 2, 'Entrega', null, null, null, null, null, null, null, null, null);
insert into DIRECCIONES (CUENTA, NUMERO, TIPO, CALLE, ALTURA, PISO, DEPARTAMENTO, LOCALIDAD,
  PROVINCIA, CODIGO_POSTAL, LATITUD, LONGITUD)
values (9000003, -32768, 'Cobranza', 'Güemes', 2147483647, 'PB', '', 'Córdoba', 'Córdoba', 'X5000', 999.999999, -0.000001);

insert into COMUNICACIONES (CUENTA, NUMERO, TIPO, VALOR, CONTACTO, HORA_DESDE, HORA_HASTA, PRINCIPAL)
values (9000001, 1, 'Teléfono', '+54 (0336) 442-1234, int. 12', 'Seán O''Brien', '08:30:00', '17:45:30', true);
insert into COMUNICACIONES (CUENTA, NUMERO, TIPO, VALOR, CONTACTO, HORA_DESDE, HORA_HASTA, PRINCIPAL)
values (9000001, 2, 'Email', 'o''brien@example.com.ar', null, null, null, null);
insert into COMUNICACIONES (CUENTA, NUMERO, TIPO, VALOR, CONTACTO, HORA_DESDE, HORA_HASTA, PRINCIPAL)
values (9000003, 1, 'Celular', '+54 9 351 555-0000', 'Inés Peña', '00:00:00', '23:59:59.9999', false);

insert into VENDEDORES (CODIGO, NOMBRE, DOCUMENTO, ZONA, EMAIL, COMISION, OBJETIVO_MENSUAL,
  FECHA_INGRESO, ACTIVO)
values (901, 'María José D''Alessandro', 23456789, 'NOA', 'mj.dalessandro@example.com.ar', 0.0125, 150000.50, '2019-03-01', true);
insert into VENDEDORES (CODIGO, NOMBRE, DOCUMENTO, ZONA, EMAIL, COMISION, OBJETIVO_MENSUAL,
  FECHA_INGRESO, ACTIVO)
values (902, 'Sin datos', null, null, null, null, null, null, null);
insert into VENDEDORES (CODIGO, NOMBRE, DOCUMENTO, ZONA, EMAIL, COMISION, OBJETIVO_MENSUAL,
  FECHA_INGRESO, ACTIVO)
values (32767, 'Raúl Ibáñez', -2147483648, 'a', '', 0.9999, -0.01, '2024-02-29', false);

insert into LISTAS (CODIGO, NOMBRE, MONEDA, RECARGO, REDONDEO, INCLUYE_IVA, VIGENCIA_DESDE,
  VIGENCIA_HASTA, ACTUALIZADA)
values (901, 'Lista "Exportación" €', 'EUR', 12.5, 0.005, true, '2024-01-01', '2024-12-31', '2024-06-15 12:00:00.0001');
insert into LISTAS (CODIGO, NOMBRE, MONEDA, RECARGO, REDONDEO, INCLUYE_IVA, VIGENCIA_DESDE,
  VIGENCIA_HASTA, ACTUALIZADA)
values (902, 'Lista sin datos', null, null, null, null, null, null, null);
insert into LISTAS (CODIGO, NOMBRE, MONEDA, RECARGO, REDONDEO, INCLUYE_IVA, VIGENCIA_DESDE,
  VIGENCIA_HASTA, ACTUALIZADA)
values (903, 'Recargos extremos', 'ARS', -3276.8, 999999.999, false, '1900-01-01', null, '1900-01-01 00:00:00');

insert into COEFICIENTES (ID, LISTA, NIVEL1, NIVEL2, COEFICIENTE, FACTOR, AJUSTE, PRIORIDAD, VIGENCIA, DESCRIPCION)
values (9000000001, 901, 901, 1, 1234.5, 1.5, 0.00000001, 0, '2024-03-05 10:20:30.1234', 'Coeficiente de O''Brien');
insert into COEFICIENTES (ID, LISTA, NIVEL1, NIVEL2, COEFICIENTE, FACTOR, AJUSTE, PRIORIDAD, VIGENCIA, DESCRIPCION)
values (9000000002, 901, null, null, 1.25e-5, -0.000001, -9999999.99999999, -32768, '2024-03-05 00:00:00', null);
insert into COEFICIENTES (ID, LISTA, NIVEL1, NIVEL2, COEFICIENTE, FACTOR, AJUSTE, PRIORIDAD, VIGENCIA, DESCRIPCION)
values (9000000003, 902, 902, 32767, 0.1, 999.999999, 1234567.12345678, 32767, null, 'Décimo: 0,1');
insert into COEFICIENTES (ID, LISTA, NIVEL1, NIVEL2, COEFICIENTE, FACTOR, AJUSTE, PRIORIDAD, VIGENCIA, DESCRIPCION)
values (9223372036854775807, 903, 1, 1, 1e15, 0, 0, 1, '2099-12-31 23:59:59', 'Máximo BIGINT');
insert into COEFICIENTES (ID, LISTA, NIVEL1, NIVEL2, COEFICIENTE, FACTOR, AJUSTE, PRIORIDAD, VIGENCIA, DESCRIPCION)
values (-1234567890123, 903, 2, 2, -2.5e-7, null, null, null, '1858-11-17 00:00:00', 'BIGINT negativo');
-- Doubles below what a decimal text carries: the smallest subnormal, and -1.2345678901234567E-300.
insert into COEFICIENTES (ID, LISTA, NIVEL1, NIVEL2, COEFICIENTE, FACTOR, AJUSTE, PRIORIDAD, VIGENCIA, DESCRIPCION)
values (9000000004, 903, 3, 3, power(2e0, -1074), null, null, null, null, 'Subnormal');
insert into COEFICIENTES (ID, LISTA, NIVEL1, NIVEL2, COEFICIENTE, FACTOR, AJUSTE, PRIORIDAD, VIGENCIA, DESCRIPCION)
values (9000000005, 903, 4, 4, -930873017094433 * power(2e0, -1046), null, null, null, null, 'Casi cero');

commit;
