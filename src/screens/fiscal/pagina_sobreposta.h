#pragma once

#include <QWidget>

#include <functional>

// Opens a screen as a full page over the window of `contexto`; `criar` receives the action
// that closes it. `aoFechar` runs once the page is closed.
void abrirPaginaSobreposta(QWidget* contexto, const std::function<QWidget*(std::function<void()> fechar)>& criar,
                           std::function<void()> aoFechar = {});
