// Compiled into a folder's library while that folder has no sources yet, so that every
// library target exists from the first build on.
