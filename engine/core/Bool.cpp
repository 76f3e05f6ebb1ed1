/*
 * Passes a boxed boolean to the visitor's boolean callback, completing the double dispatch.
 */
#include "engine/core/Bool.h"

#include "engine/core/DataVisitor.h"

void engine::Bool::acceptVisitor(DataVisitor& visitor) {
    visitor.visitBool(this);
}
