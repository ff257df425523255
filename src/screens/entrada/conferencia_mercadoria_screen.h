#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/entrada_divergencia_model.h"
#include "models/pre_entrada_model.h"
#include "screens/entrada/entrada_dependencias.h"

class AppOverlayDialog;
#include <QLineEdit>
class QVBoxLayout;

// The physical count of a note's goods by scanner or by hand, assisted or blind: the counts
// are saved on the pre-entry as they change, and the closed count routes the pre-entry to
// divergences or to classification. Stock and payables are not touched here.
class ConferenciaMercadoriaScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ConferenciaMercadoriaScreen)

 public:
  ConferenciaMercadoriaScreen(std::optional<QString> preEntradaId = std::nullopt, EntradaDependencias deps = {},
                              QWidget* parent = nullptr);
  ~ConferenciaMercadoriaScreen() override;

  void setFecharPagina(std::function<void()> fechar) { fecharPagina_ = std::move(fechar); }

  const std::optional<PreEntradaModel>& preEntrada() const { return pre_; }
  const QList<PreEntradaModel>& pendentes() const { return pendentes_; }
  const QList<ItemConferenciaEntrada>& itens() const { return itens_; }
  const QList<EntradaDivergenciaModel>& divergencias() const { return divergencias_; }
  QString modo() const { return modo_; }
  bool cego() const { return modo_ == QLatin1String("CEGA") && !revelado_; }
  QLineEdit* campoBipagem() const { return campoBipagem_; }

  void inicializarItens();
  void selecionarEntradaPendente(const QString& id);
  void aoBipar(const QString& texto);
  void desfazerUltimaBipagem();
  void copiarQuantidadesNfe();
  void incrementar(int indice);
  void decrementar(int indice);
  void setModo(const QString& modo);
  void revelar();
  AppOverlayDialog* abrirModalEdicaoManual(int indice);
  void aplicarEdicaoManual(int indice, const QString& contado, const QString& avaria, const QString& lote,
                           const std::optional<QDateTime>& validade);
  AppOverlayDialog* abrirModalDivergencias();
  bool salvarProgressoNoBanco();
  void salvarProgressoManual();
  // The completion dialog after a stored conclusion; none otherwise.
  AppOverlayDialog* concluirConferencia();
  void tratarVoltarConferencia();
  void tratarVoltarLista();

  // A leading "3*" or "2,5x" read as a quantity when `multiplicador` is on.
  static std::pair<double, QString> lerBipagem(const QString& texto, bool multiplicador);
  static QString descricao(const ItemConferenciaEntrada& i);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void reconstruir();
  QWidget* construirLista();
  QWidget* construirContagem();
  void recalcular();
  void mudou();
  QList<PreEntradaItemModel> mesclar(const PreEntradaModel& lido) const;
  std::optional<ProdutoModel> produtoDe(const std::optional<QString>& id) const;

  std::optional<QString> idInicial_;
  EntradaDependencias deps_;
  std::function<void()> fecharPagina_;
  QString modo_ = QStringLiteral("ASSISTIDA");
  bool revelado_ = true;
  bool ocupado_ = false;
  std::optional<QString> selecionadaId_;
  bool escolhidoDaLista_ = false;
  std::optional<PreEntradaModel> pre_;
  QList<ItemConferenciaEntrada> itens_;
  QList<EntradaDivergenciaModel> divergencias_;
  QList<PreEntradaModel> pendentes_;
  int ultimoIndice_ = -1;
  double ultimaQuantidade_ = 1;
  QString ultimoCodigo_;
  QDateTime dataRecebimento_ = QDateTime::currentDateTime();
  QVBoxLayout* raiz_ = nullptr;
  QWidget* conteudo_ = nullptr;
  QPointer<QLineEdit> campoBipagem_;
};
