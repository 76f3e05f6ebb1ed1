#include "engine/core/containers/Bool.h"

#include "engine/core/base/DataVisitor.h"

void engine::Bool::acceptVisitor(DataVisitor& visitor) {
    visitor.visitBool(this);
}

// The typed visit falls back to the plain one unless a visitor overrides it.
void engine::DataVisitor::visitBool(const Bool* value) {
    visitObject(value);
}
