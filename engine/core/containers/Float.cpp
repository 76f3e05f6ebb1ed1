#include "engine/core/containers/Float.h"

#include "engine/core/base/DataVisitor.h"

void engine::Float::acceptVisitor(DataVisitor& visitor) {
    visitor.visitFloat(this);
}

// The typed visit falls back to the plain one unless a visitor overrides it.
void engine::DataVisitor::visitFloat(const Float* value) {
    visitObject(value);
}
