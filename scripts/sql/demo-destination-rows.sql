-- What the demo destination "Distribuir" holds before the first copy.
-- Rows marked 'viejo' share their keys with rows of the source (the first generated keys
-- and some of demo-rows.sql), so the copy must overwrite them; rows marked 'solo en
-- destino' use keys from 801 / 8000001 / 8000000001 on, which the source never has, so
-- the copy must leave them as they are.
-- Run with isql-fb -q -b -ch UTF8 -i demo-destination-rows.sql DATABASE (the file is UTF-8).

insert into NIVEL1 (CODIGO, NOMBRE, ABREVIATURA, ACTIVO) values (1, 'Rubro viejo', 'VIEJ', false);
insert into NIVEL1 (CODIGO, NOMBRE, ABREVIATURA, ACTIVO) values (901, 'Rubro viejo', null, false);
insert into NIVEL1 (CODIGO, NOMBRE, ABREVIATURA, ACTIVO) values (801, 'Rubro solo en destino', 'DEST', true);

insert into NIVEL2 (NIVEL1, CODIGO, NOMBRE, ABREVIATURA) values (1, 1, 'Subrubro viejo', 'V');
insert into NIVEL2 (NIVEL1, CODIGO, NOMBRE, ABREVIATURA) values (801, 1, 'Subrubro solo en destino', null);

insert into NIVEL3 (NIVEL1, NIVEL2, CODIGO, NOMBRE) values (1, 1, 1, 'Familia vieja');
insert into NIVEL3 (NIVEL1, NIVEL2, CODIGO, NOMBRE) values (801, 1, 1, 'Familia solo en destino');

insert into NIVEL4 (NIVEL1, NIVEL2, NIVEL3, CODIGO, NOMBRE, MARGEN) values (1, 1, 1, 1, 'Subfamilia vieja', 99.99);
insert into NIVEL4 (NIVEL1, NIVEL2, NIVEL3, CODIGO, NOMBRE, MARGEN) values (801, 1, 1, 8000001, 'Subfamilia solo en destino', 1.5);

insert into ARTICULOS (CODIGO, CODIGO_BARRAS, DESCRIPCION, NIVEL1, NIVEL2, NIVEL3, NIVEL4, UNIDAD,
  PRECIO, PRECIO_MAYORISTA, COSTO, ALICUOTA_IVA, STOCK, PESO, ACTIVO, FECHA_ALTA,
  ULTIMA_MODIFICACION, NOTAS, FOTO)
values (1, '1111111111111', 'Artículo viejo', 9, 9, 9, 9, 'xx', 1.11, 1.1111, 1.111111, 10.5, -1, 1, false,
  '2001-01-01', '2001-01-01 01:01:01.0001', 'Nota vieja', x'0102');
insert into ARTICULOS (CODIGO, CODIGO_BARRAS, DESCRIPCION, NIVEL1, NIVEL2, NIVEL3, NIVEL4, UNIDAD,
  PRECIO, PRECIO_MAYORISTA, COSTO, ALICUOTA_IVA, STOCK, PESO, ACTIVO, FECHA_ALTA,
  ULTIMA_MODIFICACION, NOTAS, FOTO)
values (2, null, 'Artículo viejo sin datos', null, null, null, null, null, null, null, null, null, null,
  null, null, null, null, null, null);
insert into ARTICULOS (CODIGO, CODIGO_BARRAS, DESCRIPCION, NIVEL1, NIVEL2, NIVEL3, NIVEL4, UNIDAD,
  PRECIO, PRECIO_MAYORISTA, COSTO, ALICUOTA_IVA, STOCK, PESO, ACTIVO, FECHA_ALTA,
  ULTIMA_MODIFICACION, NOTAS, FOTO)
values (9000002, '2222222222222', 'Artículo viejo con datos', 2, 2, 2, 2, 'u', 2.22, 2.2222, 2.222222, 21,
  2, 2, true, '2002-02-02', '2002-02-02 02:02:02', 'Nota vieja' || ascii_char(10) || 'que la copia borra', x'00');
insert into ARTICULOS (CODIGO, CODIGO_BARRAS, DESCRIPCION, NIVEL1, NIVEL2, NIVEL3, NIVEL4, UNIDAD,
  PRECIO, PRECIO_MAYORISTA, COSTO, ALICUOTA_IVA, STOCK, PESO, ACTIVO, FECHA_ALTA,
  ULTIMA_MODIFICACION, NOTAS, FOTO)
values (8000001, '8888888888888', 'Artículo solo en destino', 801, 1, 1, 8000001, 'u', 8.88, 8.8888, 8.888888,
  21, 8, 8, true, '2008-08-08', '2008-08-08 08:08:08.0808', 'Queda como está', x'080008');

insert into CUENTAS (CODIGO, TIPO, RAZON_SOCIAL, NOMBRE_FANTASIA, CUIT, SALDO, LIMITE_CREDITO,
  DESCUENTO, VENDEDOR, LISTA, FECHA_ALTA, ULTIMA_COMPRA, BLOQUEADA, OBSERVACIONES)
values (1, 'P', 'Cuenta vieja', 'Vieja', 1, 1.01, 1.01, 1.01, 1, 1, '2001-01-01', '2001-01-01 01:01:01', true, 'Vieja');
insert into CUENTAS (CODIGO, TIPO, RAZON_SOCIAL, NOMBRE_FANTASIA, CUIT, SALDO, LIMITE_CREDITO,
  DESCUENTO, VENDEDOR, LISTA, FECHA_ALTA, ULTIMA_COMPRA, BLOQUEADA, OBSERVACIONES)
values (8000001, 'C', 'Cuenta solo en destino', null, 20111111112, -8.08, 800, 8, 801, 801, '2008-08-08', null, false, null);

insert into DIRECCIONES (CUENTA, NUMERO, TIPO, CALLE, ALTURA, PISO, DEPARTAMENTO, LOCALIDAD,
  PROVINCIA, CODIGO_POSTAL, LATITUD, LONGITUD)
values (1, 1, 'Vieja', 'Calle vieja', 1, '1', '1', 'Vieja', 'Vieja', 'V1111', 1.111111, 1.111111);
insert into DIRECCIONES (CUENTA, NUMERO, TIPO, CALLE, ALTURA, PISO, DEPARTAMENTO, LOCALIDAD,
  PROVINCIA, CODIGO_POSTAL, LATITUD, LONGITUD)
values (8000001, 1, 'Fiscal', 'Solo en destino', 808, null, null, 'Rosario', 'Santa Fe', 'S2000', -32.95, -60.65);

insert into COMUNICACIONES (CUENTA, NUMERO, TIPO, VALOR, CONTACTO, HORA_DESDE, HORA_HASTA, PRINCIPAL)
values (1, 1, 'Fax', 'Número viejo', 'Contacto viejo', '01:01:01', '02:02:02', false);
insert into COMUNICACIONES (CUENTA, NUMERO, TIPO, VALOR, CONTACTO, HORA_DESDE, HORA_HASTA, PRINCIPAL)
values (8000001, 1, 'Email', 'solo.en.destino@example.com.ar', null, null, null, true);

insert into VENDEDORES (CODIGO, NOMBRE, DOCUMENTO, ZONA, EMAIL, COMISION, OBJETIVO_MENSUAL, FECHA_INGRESO, ACTIVO)
values (1, 'Vendedor viejo', 1, 'VIE', 'viejo@example.com.ar', 0.5, 1, '2001-01-01', false);
insert into VENDEDORES (CODIGO, NOMBRE, DOCUMENTO, ZONA, EMAIL, COMISION, OBJETIVO_MENSUAL, FECHA_INGRESO, ACTIVO)
values (801, 'Vendedor solo en destino', 8888888, 'SUR', null, 0.08, 80000, '2008-08-08', true);

insert into LISTAS (CODIGO, NOMBRE, MONEDA, RECARGO, REDONDEO, INCLUYE_IVA, VIGENCIA_DESDE, VIGENCIA_HASTA, ACTUALIZADA)
values (1, 'Lista vieja', 'XXX', 1.1, 1.111, false, '2001-01-01', '2001-12-31', '2001-01-01 01:01:01.0001');
insert into LISTAS (CODIGO, NOMBRE, MONEDA, RECARGO, REDONDEO, INCLUYE_IVA, VIGENCIA_DESDE, VIGENCIA_HASTA, ACTUALIZADA)
values (801, 'Lista solo en destino', 'ARS', 8, 0.01, true, '2008-08-08', null, null);

insert into COEFICIENTES (ID, LISTA, NIVEL1, NIVEL2, COEFICIENTE, FACTOR, AJUSTE, PRIORIDAD, VIGENCIA, DESCRIPCION)
values (5000100101, 1, 1, 1, 9.99, 9.999999, 9.99999999, 9, '2001-01-01 01:01:01', 'Coeficiente viejo');
insert into COEFICIENTES (ID, LISTA, NIVEL1, NIVEL2, COEFICIENTE, FACTOR, AJUSTE, PRIORIDAD, VIGENCIA, DESCRIPCION)
values (9000000001, 901, 901, 1, -1, -1, -1, -1, null, 'Coeficiente viejo');
insert into COEFICIENTES (ID, LISTA, NIVEL1, NIVEL2, COEFICIENTE, FACTOR, AJUSTE, PRIORIDAD, VIGENCIA, DESCRIPCION)
values (8000000001, 801, 801, 1, 8.08, 8.080808, 8.08080808, 8, '2008-08-08 08:08:08.0808', 'Coeficiente solo en destino');

commit;
