/*
 * Hands a boxed float to the visitor's matching typed callback.
 */
#include "engine/core/Float.h"

#include "engine/core/DataVisitor.h"

void engine::Float::acceptVisitor(DataVisitor& visitor) {
    visitor.visitFloat(this);
}
