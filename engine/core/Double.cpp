/*
 * Hands a boxed double to the visitor's matching typed callback.
 */
#include "engine/core/Double.h"

#include "engine/core/DataVisitor.h"

void engine::Double::acceptVisitor(DataVisitor& visitor) {
    visitor.visitDouble(this);
}
