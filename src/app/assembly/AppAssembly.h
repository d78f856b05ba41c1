#pragma once

namespace plumbrook {

/**
 * Fills the container's registrations that need a feature library (the annotated rendering needs
 * the drawing engine, which the foundation does not link). The app calls it once, before anything
 * resolves from the container; a test that needs the app's full container calls it the same way.
 */
void assembleAppContainer();

} // namespace plumbrook
