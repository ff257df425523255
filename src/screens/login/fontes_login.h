#pragma once

// The font engines the login's first frame asks for, made ahead on the UI thread (Qt keeps them
// per thread) while the data file opens beside it: the texts' pixel sizes and weights of both
// first views (the login and the first access) over the application's font, and the icons' sizes.
// Run after the theme set the application's font: a definition that differs in anything makes
// another engine and gains nothing.
namespace FontesLogin {

void preparar();

}  // namespace FontesLogin
