-- The eleven tables as a database of dialect 1 has them: NUMERIC and DECIMAL of more
-- than nine digits are doubles with a scale, DATE holds a timestamp, and there is no
-- BIGINT or TIME. Run on a database created with dialect 1.

create table NIVEL1 (CODIGO smallint not null primary key, NOMBRE varchar(40) not null,
  ABREVIATURA char(4), ACTIVO boolean);
create table NIVEL2 (NIVEL1 smallint not null, CODIGO smallint not null, NOMBRE varchar(40) not null,
  ABREVIATURA char(4), primary key (NIVEL1, CODIGO));
create table NIVEL3 (NIVEL1 smallint not null, NIVEL2 smallint not null, CODIGO smallint not null,
  NOMBRE varchar(50) not null, primary key (NIVEL1, NIVEL2, CODIGO));
create table NIVEL4 (NIVEL1 smallint not null, NIVEL2 smallint not null, NIVEL3 smallint not null,
  CODIGO integer not null, NOMBRE varchar(60) not null, MARGEN numeric(4,2),
  primary key (NIVEL1, NIVEL2, NIVEL3, CODIGO));
create table ARTICULOS (CODIGO integer not null primary key, CODIGO_BARRAS char(13),
  DESCRIPCION varchar(80) not null, NIVEL1 smallint, NIVEL2 smallint, NIVEL3 smallint, NIVEL4 integer,
  UNIDAD char(3), PRECIO numeric(15,2), PRECIO_MAYORISTA numeric(18,4), COSTO numeric(18,6),
  ALICUOTA_IVA decimal(5,2), STOCK double precision, PESO float, ACTIVO boolean, FECHA_ALTA date,
  ULTIMA_MODIFICACION date, NOTAS blob sub_type text, FOTO blob sub_type binary,
  PRECIO_CON_IVA computed by (PRECIO * (1 + ALICUOTA_IVA / 100)));
create table CUENTAS (CODIGO integer not null primary key, TIPO char(1) not null,
  RAZON_SOCIAL varchar(80) not null, NOMBRE_FANTASIA varchar(60), CUIT numeric(15,0),
  SALDO numeric(15,2), LIMITE_CREDITO decimal(12,2), DESCUENTO numeric(4,2), VENDEDOR smallint,
  LISTA smallint, FECHA_ALTA date, ULTIMA_COMPRA date, BLOQUEADA boolean,
  OBSERVACIONES blob sub_type text);
create table DIRECCIONES (CUENTA integer not null, NUMERO smallint not null, TIPO varchar(12) not null,
  CALLE varchar(60), ALTURA integer, PISO varchar(5), DEPARTAMENTO varchar(5), LOCALIDAD varchar(50),
  PROVINCIA varchar(30), CODIGO_POSTAL char(8), LATITUD numeric(9,6), LONGITUD numeric(9,6),
  primary key (CUENTA, NUMERO));
create table COMUNICACIONES (CUENTA integer not null, NUMERO smallint not null, TIPO varchar(10) not null,
  VALOR varchar(80) not null, CONTACTO varchar(60), HORA_DESDE date, HORA_HASTA date, PRINCIPAL boolean,
  primary key (CUENTA, NUMERO));
create table VENDEDORES (CODIGO smallint not null primary key, NOMBRE varchar(60) not null,
  DOCUMENTO integer, ZONA char(3), EMAIL varchar(80), COMISION numeric(5,4), OBJETIVO_MENSUAL numeric(15,2),
  FECHA_INGRESO date, ACTIVO boolean);
create table LISTAS (CODIGO smallint not null primary key, NOMBRE varchar(40) not null, MONEDA char(3),
  RECARGO numeric(4,1), REDONDEO decimal(9,3), INCLUYE_IVA boolean, VIGENCIA_DESDE date,
  VIGENCIA_HASTA date, ACTUALIZADA date);
create table COEFICIENTES (ID numeric(15,0) not null primary key, LISTA smallint not null,
  NIVEL1 smallint, NIVEL2 smallint, COEFICIENTE double precision, FACTOR numeric(9,6),
  AJUSTE numeric(18,8), PRIORIDAD smallint, VIGENCIA date, DESCRIPCION varchar(40));
commit;
