// Link-only stand-ins for what the gizmo calls before the selection's, the transforms' and the help
// bubble's own files join it. Goes when they do.
