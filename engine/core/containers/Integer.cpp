#include "engine/core/containers/Integer.h"

#include "engine/core/base/DataVisitor.h"

void engine::Integer::acceptVisitor(DataVisitor& visitor) {
    visitor.visitInteger(this);
}

// The typed visit falls back to the plain one unless a visitor overrides it.
void engine::DataVisitor::visitInteger(const Integer* value) {
    visitObject(value);
}
