/*
 * Hands a boxed integer to the visitor's matching typed callback.
 */
#include "engine/core/Integer.h"

#include "engine/core/DataVisitor.h"

void engine::Integer::acceptVisitor(DataVisitor& visitor) {
    visitor.visitInteger(this);
}
