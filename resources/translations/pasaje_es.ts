<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>CommandLine</name>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>opción desconocida &apos;%1&apos;</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>argumento inesperado &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--max-differences needs --verify</source>
        <translation>--max-differences requiere --verify</translation>
    </message>
    <message>
        <source>--max-differences takes a number, not &apos;%1&apos;</source>
        <translation>--max-differences lleva un número, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Try &apos;pasaje --help&apos; for more information.</source>
        <translation>Pruebe &apos;pasaje --help&apos; para más información.</translation>
    </message>
    <message>
        <source>--changed-only needs --run</source>
        <translation>--changed-only necesita --run</translation>
    </message>
    <message>
        <source>--max-delete takes a number of rows or a percentage up to 100%, not &apos;%1&apos;</source>
        <translation>--max-delete recibe un número de registros o un porcentaje de hasta 100%, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--delete-missing needs --run</source>
        <translation>--delete-missing necesita --run</translation>
    </message>
    <message>
        <source>--max-delete needs --run</source>
        <translation>--max-delete necesita --run</translation>
    </message>
    <message>
        <source>Usage: pasaje [--run [--changed-only]] [--verify [--max-differences N]]
       pasaje --run [--changed-only] --delete-missing [--max-delete N|N%] [--verify]
Copies the eleven tables of the Firebird database Distribuidora to Distribuir, each
after the tables its foreign keys in Distribuir refer to (else in the fixed order).

Without options it opens its window, where one click on &quot;Pasar datos&quot; makes the copy.

  --run                make the copy without a window, report on standard error, and exit
  --changed-only       with --run: write only the source rows missing in the destination
                       or differing there, found as --verify finds them (also the key
                       changed_only in section [Destino] of the settings file)
  --delete-missing     with --run: after the copy, delete the destination rows whose key
                       the source lacks, matched as --verify matches them, the tables in
                       the reverse order, each in one transaction (also the key
                       delete_missing in section [Destino]); destination triggers fire
  --max-delete N|N%    refuse a table&apos;s deletions, before any row, when they would remove
                       more than N rows or N% of its rows (50% unless given, or the key
                       max_delete in section [Destino])
  --verify             compare the eleven tables of both databases by the destination&apos;s
                       primary key and report the source rows missing in the destination
                       and the copied values that differ; after --run, once the copy is done
  --max-differences N  show at most N differences per table (20 unless given)
  -h, --help           show this text and exit
  --version            show the version and exit

Passwords come from the environment (PASAJE_ORIGEN_PASSWORD, PASAJE_DESTINO_PASSWORD)
or from the settings file ~/.config/pasaje/pasaje.conf, never from the command line.

Each table is committed as a whole: a table that fails is rolled back, and the error
names the row it stopped at.

A value that its destination column would round (fewer decimals, an integer from a
fraction or a text, FLOAT from DOUBLE PRECISION) stops its table, unless the key
round_to_destination=true in section [Destino] of the settings file (or
PASAJE_ROUND_TO_DESTINATION=yes) lets the destination round it.

Exit status of --run and --verify: 0 all tables copied (and equal); 1 stopped by an
error, or differences found; 2 usage or settings error; 130, 143, 129 stopped by SIGINT,
SIGTERM, SIGHUP once the table being copied was committed.

See pasaje(1) for the settings and for scheduled runs.
</source>
        <translation>Uso: pasaje [--run [--changed-only]] [--verify [--max-differences N]]
     pasaje --run [--changed-only] --delete-missing [--max-delete N|N%] [--verify]
Copia las once tablas de la base de datos Firebird Distribuidora a Distribuir, cada una
después de las tablas a las que remiten sus claves foráneas en Distribuir (si no, en el orden fijo).

Sin opciones abre su ventana, donde un clic en &quot;Pasar datos&quot; hace la copia.

  --run                hace la copia sin ventana, informa por la salida de errores y termina
  --changed-only       con --run: escribe solo los registros del origen que faltan en el
                       destino o difieren en él, hallados como los halla --verify (también
                       la clave changed_only de la sección [Destino] del archivo de configuración)
  --delete-missing     con --run: después de la copia, borra los registros del destino cuya
                       clave no tiene el origen, emparejados como los empareja --verify, las
                       tablas en el orden inverso, cada una en una transacción (también la
                       clave delete_missing de la sección [Destino]); los triggers del destino se disparan
  --max-delete N|N%    rechaza, antes de cualquier registro, los borrados de una tabla que
                       quitarían más de N registros o del N% de sus registros (50% si no se
                       indica, o la clave max_delete de la sección [Destino])
  --verify             compara las once tablas de ambas bases por la clave primaria del
                       destino e informa los registros del origen que faltan en el destino
                       y los valores copiados que difieren; después de --run, al terminar la copia
  --max-differences N  muestra como mucho N diferencias por tabla (20 si no se indica)
  -h, --help           muestra este texto y termina
  --version            muestra la versión y termina

Las contraseñas vienen del entorno (PASAJE_ORIGEN_PASSWORD, PASAJE_DESTINO_PASSWORD)
o del archivo de configuración ~/.config/pasaje/pasaje.conf, nunca de la línea de órdenes.

Cada tabla se confirma entera: una tabla que falla se deshace, y el error
nombra la fila en la que se detuvo.

Un valor que su columna del destino redondearía (menos decimales, un entero a partir de
una fracción o de un texto, FLOAT a partir de DOUBLE PRECISION) detiene su tabla, salvo
que la clave round_to_destination=true de la sección [Destino] del archivo de configuración
(o PASAJE_ROUND_TO_DESTINATION=yes) deje que el destino lo redondee.

Estado de salida de --run y --verify: 0 todas las tablas copiadas (e iguales); 1 detenida
por un error, o diferencias encontradas; 2 error de uso o de configuración; 130, 143, 129
detenida por SIGINT, SIGTERM, SIGHUP una vez confirmada la tabla que se estaba copiando.

Vea pasaje(1) para la configuración y las copias programadas.
</translation>
    </message>
</context>
<context>
    <name>Connection</name>
    <message>
        <source>The server did not answer within %1 s</source>
        <translation>El servidor no respondió en %1 s</translation>
    </message>
    <message>
        <source>Cannot open the source database %1 on the server %2:</source>
        <translation>No se puede abrir la base de datos de origen %1 en el servidor %2:</translation>
    </message>
    <message>
        <source>Cannot open the destination database %1 on the server %2:</source>
        <translation>No se puede abrir la base de datos de destino %1 en el servidor %2:</translation>
    </message>
    <message>
        <source>Cannot open the database %1 on the server %2:</source>
        <translation>No se puede abrir la base de datos %1 en el servidor %2:</translation>
    </message>
    <message>
        <source>Cannot open the source database %1:</source>
        <translation>No se puede abrir la base de datos de origen %1:</translation>
    </message>
    <message>
        <source>Cannot open the destination database %1:</source>
        <translation>No se puede abrir la base de datos de destino %1:</translation>
    </message>
    <message>
        <source>Cannot open the database %1:</source>
        <translation>No se puede abrir la base de datos %1:</translation>
    </message>
    <message>
        <source>Nothing accepts connections at the default port (3050) of that server</source>
        <translation>Nada acepta conexiones en el puerto predeterminado (3050) de ese servidor</translation>
    </message>
    <message>
        <source>Nothing accepts connections at port %1 of that server</source>
        <translation>Nada acepta conexiones en el puerto %1 de ese servidor</translation>
    </message>
</context>
<context>
    <name>Copy</name>
    <message>
        <source>Table %1 cannot be copied: column %2 holds a value of %3 bytes, and its row needs a statement of %4 bytes, more than the %5 bytes the server accepts.</source>
        <translation>La tabla %1 no se puede copiar: la columna %2 tiene un valor de %3 octetos, y su fila necesita una sentencia de %4 octetos, más que los %5 octetos que acepta el servidor.</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 y %2</translation>
    </message>
    <message>
        <source>Table %1, row with %2</source>
        <translation>Tabla %1, fila con %2</translation>
    </message>
    <message>
        <source>Table %1, row %2 (it could not be read)</source>
        <translation>Tabla %1, fila %2 (no se pudo leer)</translation>
    </message>
    <message>
        <source>Table %1, row %2 (the table has no primary key)</source>
        <translation>Tabla %1, fila %2 (la tabla no tiene clave primaria)</translation>
    </message>
    <message>
        <source>%1, column %2</source>
        <translation>%1, columna %2</translation>
    </message>
    <message>
        <source>Column %1 is in character set number %2, which the source database does not list</source>
        <translation>La columna %1 está en el juego de caracteres número %2, que la base de origen no tiene registrado</translation>
    </message>
    <message>
        <source>Table %1 cannot be copied: column %2 holds an array of %3, and the destination table has no array column %4</source>
        <translation>La tabla %1 no se puede copiar: la columna %2 tiene un arreglo de %3, y la tabla de destino no tiene la columna de arreglo %4</translation>
    </message>
    <message>
        <source>Table %1 cannot be copied: column %2 holds an array of %3, and in the destination an array of %4</source>
        <translation>La tabla %1 no se puede copiar: la columna %2 tiene un arreglo de %3, y en el destino un arreglo de %4</translation>
    </message>
    <message>
        <source>Table %1 cannot be copied: its array column %2 is written into the row found by its primary key, and the destination table has none</source>
        <translation>La tabla %1 no se puede copiar: su columna de arreglo %2 se escribe en la fila que encuentra su clave primaria, y la tabla de destino no tiene ninguna</translation>
    </message>
    <message>
        <source>Table %1 cannot be copied: the source has no column %2 of the destination&apos;s primary key</source>
        <translation>La tabla %1 no se puede copiar: el origen no tiene la columna %2 de la clave primaria del destino</translation>
    </message>
    <message>
        <source>Table %1 has no column that can be copied</source>
        <translation>La tabla %1 no tiene ninguna columna que se pueda copiar</translation>
    </message>
    <message>
        <source>Table %1 cannot be copied: column %2 holds values of %3, and the destination column is %4, which would lose their time zone.</source>
        <translation>La tabla %1 no se puede copiar: la columna %2 tiene valores de %3, y la columna de destino es %4, que perdería su zona horaria.</translation>
    </message>
    <message>
        <source>%1 in collation %2</source>
        <translation>%1 en la intercalación %2</translation>
    </message>
    <message>
        <source>%1 as %2</source>
        <translation>%1 como %2</translation>
    </message>
    <message>
        <source>Table %1: the source gave %2 of the %3 rows to write</source>
        <translation>Tabla %1: el origen dio %2 de las %3 filas por escribir</translation>
    </message>
    <message>
        <source>%1; the source rows with %2 and with %3 are one row there.</source>
        <translation>%1; las filas de origen con %2 y con %3 son una sola fila allí.</translation>
    </message>
    <message>
        <source>The value holds byte %1 at position %2, which is no character of %3: it can go only into a column of that set, NONE or OCTETS, and the destination column is in %4.</source>
        <translation>El valor tiene el byte %1 en la posición %2, que no es ningún carácter de %3: solo puede ir a una columna de ese juego, NONE u OCTETS, y la columna de destino está en %4.</translation>
    </message>
    <message>
        <source>The value %1 is beyond the range of %2, the destination column&apos;s type.</source>
        <translation>El valor %1 está fuera del rango de %2, el tipo de la columna de destino.</translation>
    </message>
    <message>
        <source>; the copy waited %1 s for it</source>
        <translation>; la copia lo esperó %1 s</translation>
    </message>
    <message>
        <source>Another transaction holds this row in the destination: it has changed the row and not committed yet</source>
        <translation>Otra transacción tiene tomado este registro en el destino: lo modificó y todavía no lo confirmó</translation>
    </message>
    <message>
        <source>Another copy of the same tables is running (%1) and holds this row until it commits the table; run one copy at a time</source>
        <translation>Otra copia de las mismas tablas está en curso (%1) y tiene tomado este registro hasta que confirme la tabla; haga una copia a la vez</translation>
    </message>
    <message>
        <source>Another copy of the same tables is running (%1) and has written this row until it commits the table; run one copy at a time</source>
        <translation>Otra copia de las mismas tablas está en curso (%1) y escribió este registro, que queda tomado hasta que confirme la tabla; haga una copia a la vez</translation>
    </message>
    <message>
        <source> (transaction %1: %2)</source>
        <translation> (transacción %1: %2)</translation>
    </message>
    <message>
        <source>Table %1 cannot be copied: the destination would hold %3 of its %2 source rows, since its primary key compares %4</source>
        <translation>La tabla %1 no se puede copiar: el destino guardaría %3 de sus %2 filas de origen, ya que su clave primaria compara %4</translation>
    </message>
    <message>
        <source>The value %1 (%2) would arrive as %3 in the destination column (%4). The copy does not round values unless round_to_destination=true is set in [Destino].</source>
        <translation>El valor %1 (%2) llegaría como %3 a la columna del destino (%4). La copia no redondea valores salvo que se fije round_to_destination=true en [Destino].</translation>
    </message>
    <message>
        <source>CHAR(%1 bytes)</source>
        <translation>CHAR(%1 octetos)</translation>
    </message>
    <message>
        <source>VARCHAR(%1 bytes)</source>
        <translation>VARCHAR(%1 octetos)</translation>
    </message>
    <message>
        <source>type code %1</source>
        <translation>código de tipo %1</translation>
    </message>
    <message>
        <source> with scale %1</source>
        <translation> con escala %1</translation>
    </message>
    <message>
        <source>process %1</source>
        <translation>proceso %1</translation>
    </message>
    <message>
        <source>user %1</source>
        <translation>usuario %1</translation>
    </message>
    <message>
        <source>from %1</source>
        <translation>desde %1</translation>
    </message>
    <message>
        <source>The value&apos;s bytes from position %1 on are no character of %2.</source>
        <translation>Los octetos del valor desde la posición %1 no son ningún carácter de %2.</translation>
    </message>
    <message>
        <source>The value holds the character %1 at position %2, which %3, the destination column&apos;s set, does not have.</source>
        <translation>El valor tiene el carácter %1 en la posición %2, que %3, el juego de caracteres de la columna de destino, no tiene.</translation>
    </message>
</context>
<context>
    <name>Database</name>
    <message>
        <source>Field &apos;Registros&apos; not found</source>
        <translation>No se encontró el campo &apos;Registros&apos;</translation>
    </message>
    <message>
        <source>Overflow while converting variant of type (Int64) into type (Integer)</source>
        <translation>Desbordamiento al convertir un valor de tipo (Int64) a tipo (Integer)</translation>
    </message>
    <message>
        <source>The catalogue describes an array column in a way the program does not know</source>
        <translation>El catálogo describe una columna de arreglo de una forma que el programa no conoce</translation>
    </message>
    <message>
        <source>%1 is longer than 255 bytes</source>
        <translation>%1 tiene más de 255 octetos</translation>
    </message>
    <message>
        <source>The user name</source>
        <translation>El nombre de usuario</translation>
    </message>
    <message>
        <source>The password</source>
        <translation>La contraseña</translation>
    </message>
    <message>
        <source>The character set</source>
        <translation>El juego de caracteres</translation>
    </message>
    <message>
        <source>Transaction is active</source>
        <translation>La transacción está activa</translation>
    </message>
    <message>
        <source>Cannot perform operation -- DB is not open</source>
        <translation>No se puede realizar la operación: la base de datos no está abierta</translation>
    </message>
    <message>
        <source>Transaction is not active</source>
        <translation>La transacción no está activa</translation>
    </message>
    <message>
        <source>The catalogue has no array column %1 in %2</source>
        <translation>El catálogo no tiene la columna de arreglo %1 en %2</translation>
    </message>
    <message>
        <source>The query gives fewer columns than the blob contents it names</source>
        <translation>La consulta da menos columnas que los contenidos de blob que nombra</translation>
    </message>
    <message>
        <source>The query gives no content of blob column %1</source>
        <translation>La consulta no da el contenido de la columna blob %1</translation>
    </message>
    <message>
        <source>The statement has parameters and was executed without them</source>
        <translation>La sentencia tiene parámetros y se ejecutó sin ellos</translation>
    </message>
    <message>
        <source>The statement has %1 parameters and was given %2 values</source>
        <translation>La sentencia tiene %1 parámetros y recibió %2 valores</translation>
    </message>
    <message>
        <source>Cannot load the Firebird client library %1: %2</source>
        <translation>No se puede cargar la biblioteca cliente de Firebird %1: %2</translation>
    </message>
    <message>
        <source>unknown reason</source>
        <translation>motivo desconocido</translation>
    </message>
    <message>
        <source>The Firebird client library %1 lacks %2</source>
        <translation>A la biblioteca cliente de Firebird %1 le falta %2</translation>
    </message>
    <message>
        <source>The name %1 is too long for an array description</source>
        <translation>El nombre %1 es demasiado largo para la descripción de un arreglo</translation>
    </message>
    <message>
        <source>Column %1 is an array of %2 bytes, more than the client&apos;s slice calls take</source>
        <translation>La columna %1 es un arreglo de %2 octetos, más de lo que aceptan las llamadas de arreglos del cliente</translation>
    </message>
    <message>
        <source>Column %1 is an array of %2, whose elements the program cannot copy</source>
        <translation>La columna %1 es un arreglo de %2, cuyos elementos el programa no puede copiar</translation>
    </message>
    <message>
        <source>The array in column %1 came with %2 bytes instead of %3</source>
        <translation>El arreglo de la columna %1 llegó con %2 octetos en lugar de %3</translation>
    </message>
    <message>
        <source>Column %1 holds an array whose VARCHAR element has a NUL byte inside, which the client&apos;s array calls cannot carry</source>
        <translation>La columna %1 tiene un arreglo con un elemento VARCHAR que contiene un byte NUL, que las llamadas de arreglos del cliente no pueden llevar</translation>
    </message>
    <message>
        <source>The array for column %1 has %2 bytes instead of %3</source>
        <translation>El arreglo para la columna %1 tiene %2 octetos en lugar de %3</translation>
    </message>
    <message>
        <source>Size Mismatch - Field %1 size is too small for data</source>
        <translation>Tamaño incorrecto: el campo %1 es demasiado chico para los datos</translation>
    </message>
    <message>
        <source>The program&apos;s path</source>
        <translation>La ruta del programa</translation>
    </message>
    <message>
        <source>number %1</source>
        <translation>número %1</translation>
    </message>
    <message>
        <source>Column %1 is of type %2, which the program cannot read</source>
        <translation>La columna %1 es de tipo %2, que el programa no puede leer</translation>
    </message>
    <message>
        <source>Column %1 of %2 is of type %3, which the program cannot read</source>
        <translation>La columna %1 de %2 es de tipo %3, que el programa no puede leer</translation>
    </message>
</context>
<context>
    <name>Delete</name>
    <message>
        <source>Table %1: no row is deleted, since deleting rows of %2 would change rows of table %3, whose foreign key %4 has on delete %5</source>
        <translation>Tabla %1: no se borra ningún registro, porque borrar registros de %2 cambiaría registros de la tabla %3, cuya clave foránea %4 tiene on delete %5</translation>
    </message>
    <message>
        <source>Table %1: its rows only in the destination cannot be told, so none is deleted: %2</source>
        <translation>Tabla %1: no se pueden distinguir sus registros que solo están en el destino, así que no se borra ninguno: %2</translation>
    </message>
    <message>
        <source>Table %1: %2 of its %3 rows in the destination are not in the source, more than max_delete = %4 allows, so none is deleted (the limit is set with --max-delete or the key max_delete in section [Destino])</source>
        <translation>Tabla %1: %2 de sus %3 registros en el destino no están en el origen, más de lo que permite max_delete = %4, así que no se borra ninguno (el límite se fija con --max-delete o con la clave max_delete de la sección [Destino])</translation>
    </message>
    <message>
        <source>Table %1, row with %2: table %3 refers to it, so no row of %1 is deleted</source>
        <translation>Tabla %1, registro con %2: la tabla %3 hace referencia a él, así que no se borra ningún registro de %1</translation>
    </message>
</context>
<context>
    <name>Run</name>
    <message>
        <source>%1 rows/s</source>
        <translation>%1 registros/s</translation>
    </message>
    <message>
        <source>%1: %2 rows in %3 s</source>
        <translation>%1: %2 registros en %3 s</translation>
    </message>
    <message>
        <source>a signal</source>
        <translation>una señal</translation>
    </message>
    <message>
        <source>%1 rows in %2 s</source>
        <translation>%1 registros en %2 s</translation>
    </message>
    <message>
        <source>All %1 tables copied: %2</source>
        <translation>Las %1 tablas copiadas: %2</translation>
    </message>
    <message>
        <source>Stopped by an error: %2 of %3 tables copied (%4); not copied: %5</source>
        <translation>Detenida por un error: %2 de %3 tablas copiadas (%4); sin copiar: %5</translation>
    </message>
    <message>
        <source>Stopped by %1: %2 of %3 tables copied (%4); not copied: %5</source>
        <translation>Detenida por %1: %2 de %3 tablas copiadas (%4); sin copiar: %5</translation>
    </message>
    <message>
        <source>; %1 written, %2 equal already</source>
        <translation>; %1 escritos, %2 ya iguales</translation>
    </message>
    <message>
        <source>%1: %2 rows deleted in %3 s</source>
        <translation>%1: %2 registros borrados en %3 s</translation>
    </message>
    <message>
        <source>Order of the destination&apos;s foreign keys: %1</source>
        <translation>Orden de las claves foráneas del destino: %1</translation>
    </message>
    <message>
        <source>; %1 deleted</source>
        <translation>; %1 borrados</translation>
    </message>
    <message>
        <source>Stopped by an error: all %2 tables copied (%3); rows only in the destination deleted from: %4; not from: %5</source>
        <translation>Detenida por un error: las %2 tablas copiadas (%3); registros que solo estaban en el destino borrados de: %4; no de: %5</translation>
    </message>
    <message>
        <source>Stopped by %1: all %2 tables copied (%3); rows only in the destination deleted from: %4; not from: %5</source>
        <translation>Detenida por %1: las %2 tablas copiadas (%3); registros que solo estaban en el destino borrados de: %4; no de: %5</translation>
    </message>
    <message>
        <source>none</source>
        <translation>ninguna</translation>
    </message>
    <message>
        <source>; values rounded by the destination: %1</source>
        <translation>; valores redondeados por el destino: %1</translation>
    </message>
    <message>
        <source>%1 does not answer: waiting up to %2 s more</source>
        <translation>%1 no responde: se espera hasta %2 s más</translation>
    </message>
    <message>
        <source>%1 on the server %2 does not answer: waiting up to %3 s more</source>
        <translation>%1 en el servidor %2 no responde: se espera hasta %3 s más</translation>
    </message>
    <message>
        <source>A row of %1 is held by another transaction: waiting up to %2 s more</source>
        <translation>Un registro de %1 está tomado por otra transacción: se espera hasta %2 s más</translation>
    </message>
    <message>
        <source>A row of %1 is held by %2: waiting up to %3 s more</source>
        <translation>Un registro de %1 está tomado por %2: se espera hasta %3 s más</translation>
    </message>
    <message>
        <source>%1 arrived: finishing %2 (%3 of %4 rows), which is committed, then stopping</source>
        <translation>Llegó %1: se termina %2 (%3 de %4 registros), que se confirma, y luego se detiene</translation>
    </message>
    <message>
        <source>%1 arrived: stopping before the next table</source>
        <translation>Llegó %1: se detiene antes de la tabla siguiente</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>The server set by %1, &quot;%2&quot;, is not a host name, an IPv4 address or an IPv6 address in brackets, optionally followed by / and a port or service name (as in oficina, 192.168.1.20/3051 or [2001:db8::20]/gds_db)</source>
        <translation>El servidor que indica %1, &quot;%2&quot;, no es un nombre de equipo, una dirección IPv4 ni una dirección IPv6 entre corchetes, seguidos o no de / y un puerto o un nombre de servicio (como en oficina, 192.168.1.20/3051 o [2001:db8::20]/gds_db)</translation>
    </message>
    <message>
        <source>The settings file %1 cannot be read</source>
        <translation>El archivo de configuración %1 no se puede leer</translation>
    </message>
    <message>
        <source>the key server in section [%1] of %2</source>
        <translation>la clave server de la sección [%1] de %2</translation>
    </message>
    <message>
        <source>No password is set for the source database: set %1 (or ISC_PASSWORD), or the key password in section [%2] of %3</source>
        <translation>No hay contraseña para la base de origen: defina %1 (o ISC_PASSWORD), o la clave password de la sección [%2] de %3</translation>
    </message>
    <message>
        <source>No password is set for the destination database: set %1 (or ISC_PASSWORD), or the key password in section [%2] of %3</source>
        <translation>No hay contraseña para la base de destino: defina %1 (o ISC_PASSWORD), o la clave password de la sección [%2] de %3</translation>
    </message>
    <message>
        <source>the key %1 in section [%2] of %3</source>
        <translation>la clave %1 de la sección [%2] de %3</translation>
    </message>
    <message>
        <source>The lock timeout set by %1, &quot;%2&quot;, is not a whole number of seconds from %3 to %4</source>
        <translation>La espera por bloqueos fijada por %1, &quot;%2&quot;, no es un número entero de segundos de %3 a %4</translation>
    </message>
    <message>
        <source>The connect timeout set by %1, &quot;%2&quot;, is not a whole number of seconds from %3 to %4</source>
        <translation>La espera de conexión fijada por %1, &quot;%2&quot;, no es un número entero de segundos de %3 a %4</translation>
    </message>
    <message>
        <source>The setting %1, &quot;%2&quot;, is neither yes nor no</source>
        <translation>El valor de %1, &quot;%2&quot;, no es ni sí (yes) ni no (no)</translation>
    </message>
    <message>
        <source>The setting %1, &quot;%2&quot;, is neither a number of rows nor a percentage up to 100%</source>
        <translation>El valor de %1, &quot;%2&quot;, no es ni un número de registros ni un porcentaje de hasta 100%</translation>
    </message>
    <message>
        <source>The settings file %1 can be read by other users and holds a password, so it is not used; make it private with: chmod 600 %1</source>
        <translation>El archivo de configuración %1 lo pueden leer otros usuarios y guarda una contraseña, así que no se usa; hágalo privado con: chmod 600 %1</translation>
    </message>
</context>
<context>
    <name>Shell</name>
    <message>
        <source>no window can be opened: %1.</source>
        <translation>no se puede abrir ninguna ventana: %1.</translation>
    </message>
    <message>
        <source>pasaje --run copies without a window.</source>
        <translation>pasaje --run copia sin ventana.</translation>
    </message>
    <message>
        <source>there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)</source>
        <translation>no hay pantalla (no están definidas DISPLAY ni WAYLAND_DISPLAY)</translation>
    </message>
    <message>
        <source>there is no display (DISPLAY is not set)</source>
        <translation>no hay pantalla (DISPLAY no está definida)</translation>
    </message>
    <message>
        <source>the display cannot be used</source>
        <translation>la pantalla no se puede usar</translation>
    </message>
    <message>
        <source>Application Error</source>
        <translation>Error de la aplicación</translation>
    </message>
</context>
<context>
    <name>Verify</name>
    <message>
        <source>%1 source rows in %2 s</source>
        <translation>%1 registros de origen en %2 s</translation>
    </message>
    <message>
        <source>Stopped by %1: %2 of %3 tables compared (%4)</source>
        <translation>Detenida por %1: %2 de %3 tablas comparadas (%4)</translation>
    </message>
    <message>
        <source>All %1 tables equal: %2</source>
        <translation>Las %1 tablas iguales: %2</translation>
    </message>
    <message>
        <source>Not equal: %1</source>
        <translation>No iguales: %1</translation>
    </message>
    <message>
        <source>; differences in %1</source>
        <translation>; diferencias en %1</translation>
    </message>
    <message>
        <source>; not compared: %1</source>
        <translation>; sin comparar: %1</translation>
    </message>
    <message>
        <source>%1: cannot be compared: %2</source>
        <translation>%1: no se puede comparar: %2</translation>
    </message>
    <message>
        <source>%1 row equal</source>
        <translation>%1 registro igual</translation>
    </message>
    <message>
        <source>%1 rows equal</source>
        <translation>%1 registros iguales</translation>
    </message>
    <message>
        <source>%1 row missing in the destination</source>
        <translation>%1 registro que falta en el destino</translation>
    </message>
    <message>
        <source>%1 rows missing in the destination</source>
        <translation>%1 registros que faltan en el destino</translation>
    </message>
    <message>
        <source>%1 row different</source>
        <translation>%1 registro distinto</translation>
    </message>
    <message>
        <source>%1 rows different</source>
        <translation>%1 registros distintos</translation>
    </message>
    <message>
        <source>%1 row only in the destination</source>
        <translation>%1 registro solo en el destino</translation>
    </message>
    <message>
        <source>%1 rows only in the destination</source>
        <translation>%1 registros solo en el destino</translation>
    </message>
    <message>
        <source>%1 %2: missing in the destination</source>
        <translation>%1 %2: falta en el destino</translation>
    </message>
    <message>
        <source>%1 %2, %3: source %4, destination %5</source>
        <translation>%1 %2, %3: origen %4, destino %5</translation>
    </message>
    <message>
        <source>%1 more difference not shown</source>
        <translation>%1 diferencia más sin mostrar</translation>
    </message>
    <message>
        <source>%1 more differences not shown</source>
        <translation>%1 diferencias más sin mostrar</translation>
    </message>
    <message>
        <source>... (%1 bytes)</source>
        <translation>... (%1 octetos)</translation>
    </message>
    <message>
        <source>the destination table has no primary key to match its rows by</source>
        <translation>la tabla de destino no tiene clave primaria con la que emparejar sus filas</translation>
    </message>
    <message>
        <source>the destination table has no column %1</source>
        <translation>la tabla de destino no tiene la columna %1</translation>
    </message>
    <message>
        <source>the source table has no copied column %1 of the key</source>
        <translation>la tabla de origen no tiene la columna copiada %1 de la clave</translation>
    </message>
    <message>
        <source>%1 source row in %2 s</source>
        <translation>%1 registro de origen en %2 s</translation>
    </message>
    <message>
        <source>Not all compared: %1</source>
        <translation>No se compararon todas: %1</translation>
    </message>
    <message>
        <source>%1: the comparison stopped: %2</source>
        <translation>%1: la comparación se detuvo: %2</translation>
    </message>
    <message>
        <source>the table is missing in both databases</source>
        <translation>la tabla no existe en ninguna de las dos bases de datos</translation>
    </message>
    <message>
        <source>the table is missing in the source</source>
        <translation>la tabla no existe en el origen</translation>
    </message>
    <message>
        <source>the table is missing in the destination</source>
        <translation>la tabla no existe en el destino</translation>
    </message>
    <message>
        <source>, first difference at byte %1: %2</source>
        <translation>, primera diferencia en el byte %1: %2</translation>
    </message>
    <message>
        <source>a value of %1 bytes</source>
        <translation>un valor de %1 octetos</translation>
    </message>
</context>
<context>
    <name>Window</name>
    <message>
        <source>No table was copied.</source>
        <translation>No se copió ninguna tabla.</translation>
    </message>
    <message>
        <source>Copied and committed: %1.</source>
        <translation>Copiadas y confirmadas: %1.</translation>
    </message>
    <message>
        <source>Not copied: %1.</source>
        <translation>Sin copiar: %1.</translation>
    </message>
    <message>
        <source>Start the program again to copy them.</source>
        <translation>Inicie el programa de nuevo para copiarlas.</translation>
    </message>
    <message>
        <source>Copy finished: %1 rows in %2 s</source>
        <translation>Copia terminada: %1 registros en %2 s</translation>
    </message>
    <message>
        <source>Copy finished: %1 row in %2 s</source>
        <translation>Copia terminada: %1 registro en %2 s</translation>
    </message>
    <message>
        <source>Every table was copied and committed.</source>
        <translation>Todas las tablas se copiaron y confirmaron.</translation>
    </message>
    <message>
        <source>Rows only in the destination were deleted from: %1.</source>
        <translation>Se borraron los registros que solo estaban en el destino de: %1.</translation>
    </message>
    <message>
        <source>none</source>
        <translation>ninguna</translation>
    </message>
    <message>
        <source>Not deleted from: %1.</source>
        <translation>No se borraron de: %1.</translation>
    </message>
    <message>
        <source>Start the program again to delete them.</source>
        <translation>Inicie el programa de nuevo para borrarlos.</translation>
    </message>
    <message>
        <source>%1; %2 deleted</source>
        <translation>%1; %2 borrados</translation>
    </message>
    <message>
        <source>Deleting %1 rows of %2</source>
        <translation>Borrando %1 registros de %2</translation>
    </message>
    <message>
        <source>The server %1 has not answered yet</source>
        <translation>El servidor %1 todavía no respondió</translation>
    </message>
    <message>
        <source>Another transaction changed it and has not committed</source>
        <translation>Otra transacción lo modificó y todavía no lo confirmó</translation>
    </message>
    <message>
        <source>Held by %1</source>
        <translation>Lo tiene %1</translation>
    </message>
    <message>
        <source>Stopped at %1 by an error</source>
        <translation>Detenida en %1 por un error</translation>
    </message>
    <message>
        <source>Start the program again to copy the rest.</source>
        <translation>Inicie el programa de nuevo para copiar el resto.</translation>
    </message>
    <message>
        <source>Start the program again to finish the deletions.</source>
        <translation>Inicie el programa de nuevo para terminar los borrados.</translation>
    </message>
    <message>
        <source>%1 does not answer: %2 s left</source>
        <translation>%1 no responde: quedan %2 s</translation>
    </message>
    <message>
        <source>Row held in %1: %2 s left</source>
        <translation>Registro tomado en %1: quedan %2 s</translation>
    </message>
</context>
</TS>
