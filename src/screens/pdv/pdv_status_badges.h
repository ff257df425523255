#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/computador_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "services/hardware/balanca/balanca_service.h"

class AppElidedLabel;
class AppSpinner;

// The colour schemes of the counter's status chips; the colour is the status.
enum class PdvEsquemaBadge { verde, azul, ambar, amarelo, cinza, cinzaCarregando };

struct PdvCoresBadge {
  QColor texto;
  QColor fundo;
  QColor borda;
};
PdvCoresBadge pdvCoresBadge(PdvEsquemaBadge esquema);

struct PdvBadgeVisual {
  PdvEsquemaBadge esquema = PdvEsquemaBadge::cinza;
  QString icone;  // glyph name; empty while loading (a spinner instead)
  QString texto;
  QString tooltip;
  bool carregando = false;
};

// None when the terminal has no scale (the header keeps no room for it).
std::optional<PdvBadgeVisual> pdvBadgeBalanca(const std::optional<ComputadorModel>& terminal,
                                              const std::optional<BalancaLeituraResultado>& ultimaLeitura);

// What the fiscal chip is decided from.
struct PdvEntradaBadgeFiscal {
  bool carregando = false;    // the diagnostic is running
  bool temRelatorio = false;  // a diagnostic has finished
  std::optional<EmpresaFiscalConfigModel> config;
  bool bloqueante = false;
  int totalBloqueantes = 0;
  std::optional<ComputadorModel> terminal;  // its own NFC-e switch counts too
  bool demonstracao = false;                // the demonstration company: never fiscal
};
bool pdvEmissaoNfceLigada(const PdvEntradaBadgeFiscal& entrada);
// What the counter says once, and the chip's tooltip, for the demonstration company.
QString pdvAvisoDemonstracaoNaoFiscal();
PdvBadgeVisual pdvBadgeFiscal(const PdvEntradaBadgeFiscal& entrada);

// A rounded clickable chip: icon (or a spinner), bold text, optional chevron. On a short bar
// its text gives way first, cut with an ellipsis; the tooltip then starts with it whole.
class PdvStatusChip : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PdvStatusChip)

 public:
  PdvStatusChip(const PdvBadgeVisual& visual, bool chevron, std::function<void()> onClick, QWidget* parent = nullptr);
  const PdvBadgeVisual& visual() const { return visual_; }
  void clicar();

 protected:
  bool event(QEvent* event) override;
  void mouseReleaseEvent(class QMouseEvent* event) override;
  void paintEvent(class QPaintEvent* event) override;

 private:
  PdvBadgeVisual visual_;
  AppElidedLabel* texto_ = nullptr;
  std::function<void()> onClick_;
};

// A status card of the fiscal diagnostic: icon, caption and mark; title; subtitle and
// detail when not empty.
QWidget* pdvInfoPilar(const QString& icone, const QString& titulo, const QString& subtitulo, const QString& detalhe,
                      const QString& legenda, bool ok, QWidget* parent = nullptr);
