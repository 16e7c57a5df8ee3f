#pragma once

// The table of large pictures: FOTOS (CODIGO, FOTO), each FOTO a binary blob of 1 MB.
namespace pasaje::bench {

// Fills the source's FOTOS with `rows` pictures.
int LargeFill(long rows);
// The data module's copy of FOTOS.
int LargeProgram();
// The same pictures through one prepared "update or insert" with a blob parameter, each
// written from the source blob into a new destination blob first.
int LargePrepared();

}  // namespace pasaje::bench
