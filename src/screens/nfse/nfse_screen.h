#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/widgets/app_dialog.h"
#include "models/empresa_model.h"
#include "models/nfse_model.h"
#include "screens/lista_documentos/lista_documentos.h"

class AppDataTable;
class AppFilterDropdown;
class ListActionBar;
class QVBoxLayout;

// "Notas Fiscais de Serviço (NFS-e)": the company's service invoices with their figures,
// search and status filter; per row the details, history, key and XML copies, the XML file,
// the DANFSe, the query at the national system and the cancellation (on workers); the
// header's action opens the emission page.
class NfseScreen : public ListaDocumentosTela<NfseModel, QString> {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(NfseScreen)

 public:
  explicit NfseScreen(QWidget* parent = nullptr);
  ~NfseScreen() override;

  // The row menu's entries (key, label), in order.
  static QList<QPair<QString, QString>> acoesDoMenu(const NfseModel& nfse);
  // What the four cards show: total, authorised, cancelled, authorised gross value.
  struct Totais {
    int total = 0;
    int autorizadas = 0;
    int canceladas = 0;
    qint64 valorAutorizadoCentavos = 0;
  };
  static Totais totais(const QList<NfseModel>& lista);

  // A blank search still counts as one.
  bool limparFiltrosVisivel() const override { return !busca_.isEmpty() || filtro_.has_value(); }
  void executarAcao(const NfseModel& nfse, const QString& chave);

  void abrirDetalhes(const NfseModel& nfse, int abaInicial = 0);
  void cancelarNfse(const NfseModel& nfse);
  void confirmarCancelamento(const NfseModel& nfse, const QString& motivo, const QString& justificativa);
  void consultarSincronizar(const NfseModel& nfse);
  void visualizarDanfse(const NfseModel& nfse);
  void exportarXml(const NfseModel& nfse);
  void copiarXml(const NfseModel& nfse);
  void copiarChave(const NfseModel& nfse);
  void novaNfse();

  AppDialog* dialogoCancelamento() const { return cancelamento_.data(); }

 signals:
  void carregado();
  void cancelamentoConcluido(bool sucesso);
  void consultaConcluida(bool sucesso);

 protected:
  QList<NfseModel> ler(const std::optional<QString>& termo, const std::optional<QString>& status) override;
  QVariantMap linha(const NfseModel& n) const override;
  QList<SummaryCardItem> cartoes() const override;
  QString valorDoStatus(const QString& s) const override { return s; }
  std::optional<QString> statusDoValor(const QString& valor) const override {
    return valor.isEmpty() ? std::nullopt : std::optional<QString>(valor);
  }
  bool ocupada() const override { return carregando_ && lista_.isEmpty(); }
  void aposCarga() override { emit carregado(); }

 private:
  void construir();
  void carregarContexto();
  void mostrarMenu(int linha);

  std::optional<EmpresaModel> empresa_;
  QPointer<AppDialog> cancelamento_;
};
