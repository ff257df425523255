#include "screens/etiquetas/etiquetas_screen.h"

#include "core/utils/log.h"

EtiquetasScreen::EtiquetasScreen(int abaInicial, QList<ProdutoModel> produtos, QWidget* parent,
                                 std::function<void()> onBack)
    : ModuloIndisponivelPage(QStringLiteral("Etiquetas"), parent, std::move(onBack)),
      aba_(qBound(0, abaInicial, 2)),
      produtos_(std::move(produtos)) {
  setObjectName(QStringLiteral("etiquetasScreen"));
  Log::info(QStringLiteral("[EtiquetasScreen] Impressão de etiquetas indisponível nesta versão (") +
            QString::number(produtos_.size()) + QStringLiteral(" produto(s) recebidos)."));
}
