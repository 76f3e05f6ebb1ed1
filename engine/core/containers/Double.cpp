#include "engine/core/containers/Double.h"

#include "engine/core/base/DataVisitor.h"

void engine::Double::acceptVisitor(DataVisitor& visitor) {
    visitor.visitDouble(this);
}

// The typed visit falls back to the plain one unless a visitor overrides it.
void engine::DataVisitor::visitDouble(const Double* value) {
    visitObject(value);
}
