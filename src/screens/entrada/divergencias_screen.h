#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/pre_entrada_model.h"
#include "screens/entrada/entrada_dependencias.h"

class AppOverlayDialog;
class QVBoxLayout;

// The divergences of a closed count: a supervisor approves them one by one or all at once
// with a justification that is kept, goes back to recount, or moves on to classification.
class DivergenciasScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DivergenciasScreen)

 public:
  DivergenciasScreen(std::optional<QString> preEntradaId = std::nullopt, EntradaDependencias deps = {},
                     QWidget* parent = nullptr);
  ~DivergenciasScreen() override;

  void setFecharPagina(std::function<void()> fechar) { fecharPagina_ = std::move(fechar); }

  const std::optional<PreEntradaModel>& preEntrada() const { return pre_; }
  const QList<PreEntradaModel>& preEntradas() const { return lista_; }
  const QList<QVariantMap>& divergencias() const { return divergencias_; }
  int pendentes() const;

  void carregarDados();
  void selecionar(const QString& id);
  AppOverlayDialog* aprovarDivergenciaComJustificativa(const QString& divergenciaId, const QString& tipo);
  AppOverlayDialog* aprovarTodas();
  // Approves with the justification; false (and nothing stored) when it is blank.
  bool aprovar(const QStringList& ids, const QString& justificativa);
  void liberarParaClassificacao();
  void voltarParaConferencia();
  void tratarVoltar();

 private:
  void reconstruir();
  QString responsavel() const;
  AppOverlayDialog* dialogoJustificativa(const QString& titulo, const QString& subtitulo, const QString& pergunta,
                                         const QString& rotulo, const QString& padrao, const QString& confirmar,
                                         const QStringList& ids);

  std::optional<QString> idInicial_;
  EntradaDependencias deps_;
  std::function<void()> fecharPagina_;
  std::optional<QString> selecionadaId_;
  std::optional<PreEntradaModel> pre_;
  QList<PreEntradaModel> lista_;
  QList<QVariantMap> divergencias_;
  QVBoxLayout* raiz_ = nullptr;
  QWidget* conteudo_ = nullptr;
};
