#pragma once

#include "services/util/XmlAttributes.h"

#include <cstdint>
#include <string>

namespace q {

// What the editor's property panel shows for one editable property of the selection: built by the
// property handlers from the property's definition, then read by the panel. Descriptors own their
// texts and lists; object pointers and the texts of tab choices are borrowed (the definitions live
// as long as the process).
class ObjectProperty {
public:
    // The kinds of widget: toggle 0, slider 1, tab 2, object picker 4, value setter 5, button 7.
    enum WidgetKind : int32_t {
        Toggle = 0,
        Slider = 1,
        Tab = 2,
        ObjectPicker = 4,
        ValueSetter = 5,
        Button = 7,
    };

    virtual ~ObjectProperty() = default;
    virtual int32_t widgetKind() const = 0;

    int32_t propertyId = 0;
    // Every selected object has the same value now.
    bool valuesAgree = false;
    // Localisation keys of the label and the help text: "name" and "desc" of the definition, or
    // "OBJPROPERTIES_<id>" and "HELP_OBJECTPROPERTIES_<id>".
    std::string name;
    std::string description;
    // The definition's position in object_properties.xml (GameData::propertyOrder; 0 when none).
    int32_t order = 0;
    // "category" of the definition, for the kinds that read it; 0 otherwise.
    int32_t category = 0;

protected:
    ObjectProperty(int32_t propertyId, bool valuesAgree);

    // The definition of the property; null when object_properties.xml has none.
    const XmlNode* definition() const { return m_definition; }
    bool readFlag(const char* attribute) const;

private:
    const XmlNode* m_definition = nullptr;
};

} // namespace q
