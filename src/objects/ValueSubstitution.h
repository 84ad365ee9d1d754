#pragma once
// Values in texts: "{=expression}" in a label, HTML text or document is replaced by the current
// value when the text is shown. An expression is a dotted path, without regard to case:
//   PAGECAPTION, PAGECAPTIONn      caption of the page's tree node, or of the node n levels up
//   Property                       a published property of the component itself
//   SELF.x, OWNER.x, PAGE.x        the component, its owner, the page that holds it
//   Name.x                         an object-valued property of that name, else a component
//                                  of that name (near the component, see ResolveValue)
//   PROJECTDEFAULT.Name            a project default (PROJECTPROPERTY.Name alike)
// What cannot be resolved shows as "?" and the upper-cased expression, so that the author sees
// it in the running tutorial.
//
// Pages and the project root sit in higher layers; they install the lookups below at start.
// The page that holds a component is ActionPageOf (KivActions.h).
#include "vcl/Classes.h"

#include <QString>
#include <functional>

class TTreeNode;

// The page's node in the project tree (installed by the pages), or null.
using TPageNodeSource = std::function<TTreeNode *(TComponent *Page)>;
void SetPageNodeSource(TPageNodeSource Source);
// The project default of that name, empty when there is none (installed by the project root).
using TProjectDefaultSource = std::function<QString(const QString &Name)>;
void SetProjectDefaultSource(TProjectDefaultSource Source);

// The value of one expression as text.
QString ResolveValue(TComponent *Component, const QString &Expression);

// Answers an expression for SubstituteText; UserData is handed through.
using TValueResolver = QString (*)(void *UserData, TComponent *Component, const QString &Expression);

// The text with every "{=expression}" replaced by its value (by Resolver when given, else by
// ResolveValue). "{=}" gives nothing. Replacements are not scanned again. A "{=" without a
// closing "}", or one whose expression holds another "{=", stays as it is.
QString SubstituteText(TComponent *Component, const QString &Text, TValueResolver Resolver = nullptr,
                       void *UserData = nullptr);

// For a component in text form ("object Name: TClass ..."): the class registered under the
// third word; null for any other text or an unknown class.
TPersistentClass ClassFromComponentText(const QString &Text);
