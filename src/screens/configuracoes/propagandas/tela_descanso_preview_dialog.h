#pragma once

#include <optional>

#include "core/widgets/app_dialog.h"
#include "services/pdv/tela_descanso_service.h"

class AppButton;
class QLabel;
class TelaDescansoRenderWidget;
class QWidget;

// The idle screen as the counter draws it, for one campaign or for the store's own frame,
// at three monitor proportions. Given no settings, the stored ones are read.
class TelaDescansoPreviewDialog : public AppDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TelaDescansoPreviewDialog)

 public:
  struct Contexto {
    QString logoPath;     // resolved file, or empty
    QString nomeEmpresa;  // or empty
  };

  static TelaDescansoPreviewDialog* exibir(QWidget* context, std::optional<CampanhaPropagandaModel> campanha,
                                           std::optional<TelaDescansoConfig> config, Contexto contexto);

  double proporcao() const { return proporcao_; }
  QString resolucaoSelecionada() const { return resolucao_; }
  QString subtitulo() const;
  QString nota() const;
  void escolherResolucao(int indice);
  TelaDescansoRenderWidget* render() const { return render_; }

  // (label, ratio) of the three simulated monitors
  static const QList<QPair<QString, double>>& resolucoes();

 private:
  TelaDescansoPreviewDialog(QWidget* context, QWidget* content, std::optional<CampanhaPropagandaModel> campanha,
                            TelaDescansoConfig config, Contexto contexto);
  void atualizar();
  void ajustarMoldura();
  bool eventFilter(QObject* watched, QEvent* event) override;

  std::optional<CampanhaPropagandaModel> campanha_;
  double proporcao_ = 16.0 / 9.0;
  QString resolucao_ = QStringLiteral("Full HD / HD (16:9)");
  QLabel* subtitulo_ = nullptr;
  QLabel* nota_ = nullptr;
  QList<AppButton*> chips_;
  QWidget* area_ = nullptr;
  TelaDescansoRenderWidget* render_ = nullptr;
};
