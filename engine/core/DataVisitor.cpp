/*
 * Routes each typed visit into visitObject, so a visitor that overrides just that one callback
 * still receives sets, strings, numbers and the other kinds. The value headers are needed because
 * converting a typed pointer to an Object pointer requires the complete class.
 */
#include "engine/core/DataVisitor.h"

#include "engine/core/Array.h"
#include "engine/core/Bool.h"
#include "engine/core/Dictionary.h"
#include "engine/core/Double.h"
#include "engine/core/Float.h"
#include "engine/core/Integer.h"
#include "engine/core/Set.h"
#include "engine/core/String.h"

namespace engine {

void DataVisitor::visitSet(const Set* value) {
    visitObject(value);
}
void DataVisitor::visitDictionary(const Dictionary* value) {
    visitObject(value);
}
void DataVisitor::visitArray(const Array* value) {
    visitObject(value);
}
void DataVisitor::visitString(const String* value) {
    visitObject(value);
}
void DataVisitor::visitDouble(const Double* value) {
    visitObject(value);
}
void DataVisitor::visitFloat(const Float* value) {
    visitObject(value);
}
void DataVisitor::visitInteger(const Integer* value) {
    visitObject(value);
}
void DataVisitor::visitBool(const Bool* value) {
    visitObject(value);
}

} // namespace engine
