#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/armazem_model.h"
#include "models/pre_entrada_model.h"
#include "screens/entrada/entrada_dependencias.h"

class AppOverlayDialog;
class QLineEdit;
class QVBoxLayout;

// The classification stage: the pre-entries still in process, and one pre-entry's items
// linked to products with their packaging factor, its supplier, and its final entry.
class ClassificacaoNfeScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ClassificacaoNfeScreen)

 public:
  ClassificacaoNfeScreen(std::optional<QString> preEntradaId = std::nullopt, EntradaDependencias deps = {},
                         QWidget* parent = nullptr);
  ~ClassificacaoNfeScreen() override;

  void setFecharPagina(std::function<void()> fechar) { fecharPagina_ = std::move(fechar); }

  const std::optional<PreEntradaModel>& preEntrada() const { return pre_; }
  const QList<PreEntradaModel>& preEntradas() const { return lista_; }
  const std::optional<QString>& armazemSelecionadoId() const { return armazemId_; }
  const QSet<QString>& itensSelecionados() const { return selecionados_; }

  void carregarDados();
  void selecionarPreEntrada(const QString& id);
  void tratarVoltar();
  QList<PreEntradaItemModel> itensFiltrados() const;
  void setFiltroItens(const QString& codigo);
  void setBusca(const QString& texto);
  void alternarSelecao(const QString& itemId, bool marcado);
  AppOverlayDialog* desvincularProduto(const PreEntradaItemModel& item);
  AppOverlayDialog* abrirModalVincularProduto(const PreEntradaItemModel& item);
  AppOverlayDialog* abrirModalConversaoEmbalagem(const PreEntradaItemModel& item);
  AppOverlayDialog* abrirModalFornecedor();
  AppOverlayDialog* abrirModalAcaoEmLote();
  AppOverlayDialog* cadastrarTodosNovos();
  // The review dialog; none (and a warning) while pendencies remain.
  AppOverlayDialog* confirmarProcessamentoEntrada();
  // `confirmadaSemSefaz`: the user confirmed entering a note the authority has not confirmed.
  // `enviouAMais` answers a note beyond its order (none: ask when it comes).
  void efetivarEntrada(bool confirmadaSemSefaz = false, std::optional<bool> enviouAMais = std::nullopt);

  // Whole percent of items ready, halves up.
  static int percentualArredondado(const PreEntradaModel& pre);
  static bool finalizada(const PreEntradaModel& pre);

 private:
  void reconstruir();
  QWidget* construirSelecao();
  QWidget* construirClassificacao();
  void reconstruirTabela();
  void sair();
  bool entradaPermitida() const;
  void avisarPendencias(const QString& acao);

  std::optional<QString> idInicial_;
  EntradaDependencias deps_;
  std::function<void()> fecharPagina_;
  bool carregando_ = false;
  bool processando_ = false;
  std::optional<QString> selecionadaId_;
  std::optional<PreEntradaModel> pre_;
  QList<PreEntradaModel> lista_;
  QList<ArmazemModel> armazens_;
  std::optional<QString> armazemId_;
  QString filtroItens_ = QStringLiteral("TODOS");
  QString busca_;
  QSet<QString> selecionados_;
  QVBoxLayout* raiz_ = nullptr;
  QWidget* conteudo_ = nullptr;
  QPointer<QWidget> tabela_;
  QPointer<QVBoxLayout> tabelaLayout_;
};
