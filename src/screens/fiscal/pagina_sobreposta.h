#pragma once

#include <QWidget>

#include <functional>

// A page whose way back is more than closing (it hands a result back, or asks first) says it
// here; Escape on the page then takes that way, as its back button does.
class PaginaComVolta {
 public:
  virtual ~PaginaComVolta() = default;
  virtual void voltarDaPagina() = 0;
};

// Opens a screen as a full page over the window of `contexto`; `criar` receives the action
// that closes it. `aoFechar` runs once the page is closed. The page takes the focus (the screen
// beneath keeps none of the keys), Escape that no control of the page takes goes back (the
// page's own way when it is a PaginaComVolta), and the focus returns where it was.
void abrirPaginaSobreposta(QWidget* contexto, const std::function<QWidget*(std::function<void()> fechar)>& criar,
                           std::function<void()> aoFechar = {});

// Takes the way back of every page laid over the window of `contexto`, the last laid first, as
// Escape would (a page that would lose work asks first). `depois` runs once no page is left over
// the window, at once or after the user let the work go; never while a page stays.
void fecharPaginasSobrepostas(QWidget* contexto, std::function<void()> depois);
