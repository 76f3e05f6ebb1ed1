#pragma once

// Makes the editor menu's publish card open the publish flow of this library.
void installEditorPublish();
