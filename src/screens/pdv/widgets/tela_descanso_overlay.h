#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "services/pdv/tela_descanso_service.h"

class Clock;
class QPainter;
class QTimer;

// Covers the counter when nobody has used it for the configured time and the cart is
// empty: campaign pictures in turn, or the store's name, a clock and a welcome line.
// Any key or pointer activity removes it; keys are never swallowed.
class TelaDescansoOverlay : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TelaDescansoOverlay)

 public:
  struct Deps {
    TelaDescansoConfig config;
    std::function<QList<CampanhaPropagandaModel>()> campanhas;  // none: the store's own frame
    std::function<void()> onRestaurarFoco;
    QString nomeEmpresa;
    QString logoPath;
    const Clock* relogio = nullptr;  // none: the wall clock
  };

  // Covers `tela` (its parent) while shown.
  TelaDescansoOverlay(QWidget* tela, Deps deps);
  ~TelaDescansoOverlay() override;

  void setHabilitado(bool habilitado);
  // Settings saved while the counter is open: the idle count starts again with the new time
  // (an idle screen on show stays until the next activity).
  void definirConfiguracao(const TelaDescansoConfig& config);
  const TelaDescansoConfig& configuracao() const { return deps_.config; }
  bool ativa() const { return ativa_; }
  bool contagemPendente() const { return prazo_.has_value(); }
  int indiceCampanha() const { return indice_; }
  const QList<CampanhaPropagandaModel>& campanhas() const { return campanhas_; }
  // Looks at the clock: activation, next campaign, time shown. The internal timer calls it.
  void verificar();
  void registrarAtividade();

  // "Hoje" frame texts, for the store's own frame.
  QString textoRelogio() const;

  // Draws the idle screen into `area`: the campaign (none: the store's own frame). The
  // compact form scales the texts to the area, for the back office's preview.
  static void pintar(QPainter& p, const QRect& area, const CampanhaPropagandaModel* campanha,
                     const TelaDescansoConfig& config, const QString& logoPath, const QString& nomeEmpresa,
                     const QDateTime& momento, bool compacto);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QDateTime agora() const;
  void reiniciarContagem();
  void ativar();
  void desativar();
  void iniciarCarrossel();

  Deps deps_;
  bool habilitado_ = false;
  bool ativa_ = false;
  std::optional<QDateTime> prazo_;
  std::optional<QDateTime> proximaTroca_;
  QList<CampanhaPropagandaModel> campanhas_;
  int indice_ = 0;
  QDateTime mostrado_;
  QTimer* timer_ = nullptr;
};

// The idle screen as the counter draws it, in a widget of any size (the preview's frame).
class TelaDescansoRenderWidget : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TelaDescansoRenderWidget)

 public:
  explicit TelaDescansoRenderWidget(QWidget* parent = nullptr);
  void definir(std::optional<CampanhaPropagandaModel> campanha, const TelaDescansoConfig& config,
               const QString& logoPath, const QString& nomeEmpresa);
  const std::optional<CampanhaPropagandaModel>& campanha() const { return campanha_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<CampanhaPropagandaModel> campanha_;
  TelaDescansoConfig config_;
  QString logoPath_;
  QString nomeEmpresa_;
};
