#ifndef NX_GEOM_TABSQRT_H
#define NX_GEOM_TABSQRT_H

// Fills the process-wide square-root table, once per process; TableSqrt needs it built first.
void BuildSqrtTable();

// Square root of a non-negative float from the table: the argument's lowest exponent bit and
// 15 highest mantissa bits select the result's mantissa.
float TableSqrt(float f);

#endif
