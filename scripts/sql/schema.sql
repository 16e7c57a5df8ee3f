-- The eleven tables, the same in "Distribuidora" and "Distribuir".
-- Run through isql-fb on a database created with dialect 3 and
-- DEFAULT CHARACTER SET WIN1252, e.g.
--   isql-fb -q -b -ch UTF8 -i schema.sql DATABASE
-- No foreign keys: the copy writes the tables one by one in its fixed order.

-- Product category tree: rubro, subrubro, familia, subfamilia.
create table NIVEL1 (
  CODIGO        smallint not null,
  NOMBRE        varchar(40) not null,
  ABREVIATURA   char(4),
  ACTIVO        boolean default true not null,
  constraint PK_NIVEL1 primary key (CODIGO)
);

create table NIVEL2 (
  NIVEL1        smallint not null,
  CODIGO        smallint not null,
  NOMBRE        varchar(40) not null,
  ABREVIATURA   char(4),
  constraint PK_NIVEL2 primary key (NIVEL1, CODIGO)
);

create table NIVEL3 (
  NIVEL1        smallint not null,
  NIVEL2        smallint not null,
  CODIGO        smallint not null,
  NOMBRE        varchar(50) not null,
  constraint PK_NIVEL3 primary key (NIVEL1, NIVEL2, CODIGO)
);

create table NIVEL4 (
  NIVEL1        smallint not null,
  NIVEL2        smallint not null,
  NIVEL3        smallint not null,
  CODIGO        integer not null,
  NOMBRE        varchar(60) not null,
  MARGEN        numeric(4,2),             -- SMALLINT storage
  constraint PK_NIVEL4 primary key (NIVEL1, NIVEL2, NIVEL3, CODIGO)
);

create table ARTICULOS (
  CODIGO              integer not null,
  CODIGO_BARRAS       char(13),
  DESCRIPCION         varchar(80) not null,
  NIVEL1              smallint,
  NIVEL2              smallint,
  NIVEL3              smallint,
  NIVEL4              integer,
  UNIDAD              char(3),
  PRECIO              numeric(15,2),        -- BIGINT storage
  PRECIO_MAYORISTA    numeric(18,4),
  COSTO               numeric(18,6),
  ALICUOTA_IVA        decimal(5,2),         -- INTEGER storage
  STOCK               double precision,
  PESO                float,
  ACTIVO              boolean,
  FECHA_ALTA          date,
  ULTIMA_MODIFICACION timestamp,
  NOTAS               blob sub_type text,
  FOTO                blob sub_type binary,
  PRECIO_CON_IVA      computed by (cast(PRECIO * (1 + ALICUOTA_IVA / 100) as numeric(15,2))),
  constraint PK_ARTICULOS primary key (CODIGO)
);

-- Customers (TIPO 'C') and suppliers (TIPO 'P').
create table CUENTAS (
  CODIGO           integer not null,
  TIPO             char(1) not null,
  RAZON_SOCIAL     varchar(80) not null,
  NOMBRE_FANTASIA  varchar(60),
  CUIT             bigint,
  SALDO            numeric(15,2),
  LIMITE_CREDITO   decimal(12,2),
  DESCUENTO        numeric(4,2),
  VENDEDOR         smallint,
  LISTA            smallint,
  FECHA_ALTA       date,
  ULTIMA_COMPRA    timestamp,
  BLOQUEADA        boolean,
  OBSERVACIONES    blob sub_type text,
  constraint PK_CUENTAS primary key (CODIGO)
);

create table DIRECCIONES (
  CUENTA           integer not null,
  NUMERO           smallint not null,
  TIPO             varchar(12) not null,
  CALLE            varchar(60),
  ALTURA           integer,
  PISO             varchar(5),
  DEPARTAMENTO     varchar(5),
  LOCALIDAD        varchar(50),
  PROVINCIA        varchar(30),
  CODIGO_POSTAL    char(8),
  LATITUD          numeric(9,6),          -- INTEGER storage, six decimals
  LONGITUD         numeric(9,6),
  constraint PK_DIRECCIONES primary key (CUENTA, NUMERO)
);

create table COMUNICACIONES (
  CUENTA           integer not null,
  NUMERO           smallint not null,
  TIPO             varchar(10) not null,
  VALOR            varchar(80) not null,
  CONTACTO         varchar(60),
  HORA_DESDE       time,
  HORA_HASTA       time,
  PRINCIPAL        boolean,
  constraint PK_COMUNICACIONES primary key (CUENTA, NUMERO)
);

create table VENDEDORES (
  CODIGO           smallint not null,
  NOMBRE           varchar(60) not null,
  DOCUMENTO        integer,
  ZONA             char(3),
  EMAIL            varchar(80),
  COMISION         numeric(5,4),          -- INTEGER storage, four decimals
  OBJETIVO_MENSUAL numeric(15,2),
  FECHA_INGRESO    date,
  ACTIVO           boolean,
  constraint PK_VENDEDORES primary key (CODIGO)
);

-- Price lists.
create table LISTAS (
  CODIGO           smallint not null,
  NOMBRE           varchar(40) not null,
  MONEDA           char(3),
  RECARGO          numeric(4,1),          -- SMALLINT storage, one decimal
  REDONDEO         decimal(9,3),          -- INTEGER storage, three decimals
  INCLUYE_IVA      boolean,
  VIGENCIA_DESDE   date,
  VIGENCIA_HASTA   date,
  ACTUALIZADA      timestamp,
  constraint PK_LISTAS primary key (CODIGO)
);

-- Price coefficients per list and category.
create table COEFICIENTES (
  ID               bigint not null,
  LISTA            smallint not null,
  NIVEL1           smallint,
  NIVEL2           smallint,
  COEFICIENTE      double precision,
  FACTOR           numeric(9,6),
  AJUSTE           numeric(18,8),         -- BIGINT storage, eight decimals
  PRIORIDAD        smallint,
  VIGENCIA         timestamp,
  DESCRIPCION      varchar(40),
  constraint PK_COEFICIENTES primary key (ID)
);

commit;
