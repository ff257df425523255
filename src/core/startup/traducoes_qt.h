#pragma once

// Qt's own texts (file dialog, standard buttons, context menus) in Brazilian Portuguese:
// the translations shipped with Qt, read from its translations folder.
namespace TraducoesQt {

// Installs them on the application once; false (and a log line) when the files are missing.
bool carregar();

}  // namespace TraducoesQt
