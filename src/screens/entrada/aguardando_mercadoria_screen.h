#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/pre_entrada_model.h"
#include "screens/entrada/entrada_dependencias.h"

class AppOverlayDialog;
class AppSearchField;
class QVBoxLayout;

// The notes whose goods are on their way: expected arrivals are noted, arrivals recorded,
// and the physical conference is offered right after.
class AguardandoMercadoriaScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AguardandoMercadoriaScreen)

 public:
  AguardandoMercadoriaScreen(std::optional<QString> preEntradaId = std::nullopt, EntradaDependencias deps = {},
                             QWidget* parent = nullptr);
  ~AguardandoMercadoriaScreen() override;

  void setFecharPagina(std::function<void()> fechar) { fecharPagina_ = std::move(fechar); }
  const QList<PreEntradaModel>& lista() const { return lista_; }

  void carregarDados();
  void setBusca(const QString& texto);
  AppOverlayDialog* abrirModalPrevisao(const PreEntradaModel& pre);
  AppOverlayDialog* abrirModalRegistrarChegada(const PreEntradaModel& pre);
  // Records the arrival and answers the conference offer (none when the write failed).
  AppOverlayDialog* registrarChegada(const PreEntradaModel& pre, const QString& volumes, const QString& responsavel,
                                     const QString& condicao, const QString& observacoes);
  void tratarVoltarOuLimpar();

  static const QStringList& condicoesCarga();

 private:
  void reconstruir();
  void tratarVoltar();

  EntradaDependencias deps_;
  std::function<void()> fecharPagina_;
  QString busca_;
  int selecionado_ = 0;
  QList<PreEntradaModel> lista_;
  QVBoxLayout* raiz_ = nullptr;
  QWidget* conteudo_ = nullptr;
};
