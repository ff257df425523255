#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "core/utils/trava.h"
#include "models/caixa_model.h"
#include "models/cliente_model.h"
#include "models/movimentacao_caixa_model.h"
#include "models/pagamento_transacao_model.h"
#include "models/venda_model.h"
#include "platform/impressoras/impressora_backend.h"
#include "services/printing/configuracao_impressao.h"
#include "services/printing/falha_impressao.h"

class Clock;
class Database;
class QImage;

// One request to print or export a cash session.
struct PedidoImpressaoCaixa {
  enum class Tipo { fechamentoCaixa };
  Tipo tipo = Tipo::fechamentoCaixa;
  CaixaModel caixa;  // the figures to print, as stored
  QList<MovimentacaoCaixaModel> movimentacoes;
  std::optional<QString> operador;
  QString impressora;  // empty: chosen in the print dialog
  bool cortarPapel = true;
};

// What a sale cancellation voucher prints of the cancellation (its record comes with the
// cancellation feature, which fills this summary).
struct ResumoCancelamentoVenda {
  struct Etapa {
    QString descricao;
    QString status;  // SUCCESS, FAILED, TIMEOUT_UNKNOWN, PENDING, RUNNING, SKIPPED
  };
  QString motivo;
  QString solicitadoPor;
  std::optional<QString> autorizadoPor;
  QDateTime iniciadoEm;
  QList<Etapa> etapas;
};

// One request to print a receipt of a sale (the texts come with the printing feature).
struct PedidoImpressaoVenda {
  enum class Tipo { cupomNaoFiscal, danfeNfce, comprovanteFiado, comprovanteCartao };
  Tipo tipo = Tipo::cupomNaoFiscal;
  QString vendaId;
  QString numeroVenda;
  QString impressora;
  int vias = 1;
  bool cortarPapel = true;
  QString descricaoPagamento;
  QString operador;
  qint64 trocoCentavos = 0;
  qint64 valorRecebidoCentavos = 0;
  std::optional<QString> transacaoId;  // the card receipt's transaction
  std::optional<QString> clienteNome;
  std::optional<QString> clienteCpfCnpj;
  qint64 valorPrazoCentavos = 0;  // the on-account receipt's amount
};

// Receipts, vouchers and the cash drawer on the terminal's receipt printer. Every receipt is
// a text with an inline markup ("<<BOLD_ON>>", "<<QRCODE_DATA:...>>"...) that
// _gerarBytesEscPos turns into ESC/POS; the bytes go raw to the printer's backend, which
// answers with the job's real outcome. Requests of the cash and sale prints are also kept
// (pedidosRegistrados...) so that their callers can be checked.
class ImpressaoService {
 public:
  static ImpressaoService& instance();

  // ---- markup and printer bytes
  // Folds the 53 accented Latin letters to plain ones, one character for one.
  static QString _removerAcentos(const QString& texto);
  // The wide logos, unless the text has a run of 30 "-" and no run of 44 "=".
  static bool isTextoLargo(const QString& texto);
  static QByteArray _gerarBytesEscPos(const QString& texto, bool cortarPapel, bool largo);
  // Empty when the payload is blank, too long for a QR code or fails to encode.
  static QByteArray gerarBytesQrCodeRaster(const QString& payload);
  static QByteArray gerarBytesImagemRaster(const QImage& imagem, int larguraPontos);
  static QByteArray obterBytesLogoCabecalhoTermico(bool largo);
  static QByteArray obterBytesLogoRodapeTermico(bool largo);
  static std::optional<QByteArray> _carregarBytesAssetSync(const QString& caminho);

  // Prints a marked-up receipt, `vias` copies (1 to 5), one raw job each; stops at the
  // first copy that fails. Success only when the printer's backend finished every copy.
  // Blocking: run it on a worker (or through the print queue below).
  ResultadoImpressaoRaw imprimirCupom(const QString& texto, const QString& impressora, int vias = 1,
                                      bool cortarPapel = true) const;

  // ---- receipt texts
  QString formatarCupomVenda(const std::optional<QString>& clienteDocumento, const std::optional<QString>& clienteNome,
                             const ConfiguracaoImpressao& config, const QString& formaPagamento,
                             const QList<VendaItemModel>& itens, const std::optional<QString>& nomeOperador,
                             const std::optional<QList<VendaPagamentoModel>>& pagamentos, qint64 trocoCentavos,
                             qint64 valorRecebidoCentavos, const VendaModel& venda,
                             const std::optional<ClienteModel>& cliente = std::nullopt) const;
  QString formatarComprovanteVendaPrazo(const std::optional<ClienteModel>& cliente, const ConfiguracaoImpressao& config,
                                        const QList<VendaItemModel>& itens, const std::optional<QString>& nomeOperador,
                                        const QList<VendaPagamentoModel>& pagamentos,
                                        std::optional<qint64> valorPrazoCentavos, const VendaModel& venda) const;
  QString formatarCupomDevolucao(const std::optional<QString>& clienteNome, const ConfiguracaoImpressao& config,
                                 const DevolucaoVendaModel& devolucao,
                                 const std::optional<QString>& nomeOperador) const;
  static QString gerarTextoComprovanteCancelamentoVenda(const ResumoCancelamentoVenda& cancelamento,
                                                        const ConfiguracaoImpressao& config, const VendaModel& venda);
  QString formatarResumoCaixa(const CaixaModel& caixa, const ConfiguracaoImpressao& config,
                              const QList<MovimentacaoCaixaModel>& movimentacoes,
                              const std::optional<QString>& nomeOperador) const;
  QString formatarComprovanteCobrancaPix(const ConfiguracaoImpressao& config, bool is80mm, const QString& payloadPix,
                                         const std::optional<QString>& referenciaVenda, qint64 valorCentavos) const;
  static QString gerarTextoComprovantePagamentoEletronico(const ConfiguracaoImpressao& config,
                                                          const std::optional<QString>& referenciaVenda,
                                                          const PagamentoTransacaoModel& transacao,
                                                          const std::optional<QString>& nomeOperador = std::nullopt,
                                                          const std::optional<QString>& via = std::nullopt,
                                                          bool is80mm = true);

  // "Stone / Ton", "TEF (SiTef / PayGo / Linx)"...
  static QString nomeAdquirente(PaymentProviderType provedor);

  // ---- ready-made prints (blocking, like imprimirCupom)
  // The customer's and the store's copies of an approved card or PIX payment: the
  // provider's texts, or generated ones for TEF; a card machine that prints its own
  // receipt gets nothing. The outcome of each copy printed, in order.
  QList<ResultadoImpressaoRaw> imprimirComprovantesCartao(const ConfiguracaoImpressao& config,
                                                          const QString& impressora,
                                                          const std::optional<QString>& nomeOperador,
                                                          const std::optional<QString>& numeroVenda,
                                                          const PagamentoTransacaoModel& transacao) const;
  // Refused (nothing printed) when no printer is configured.
  ResultadoImpressaoRaw imprimirCobrancaPix(const ConfiguracaoImpressao& config, const QString& payloadPix,
                                            const std::optional<QString>& numeroVenda, qint64 valorCentavos) const;

  // Where the prints started from the counter read the settings (the settings store
  // installs it at start-up; without it the defaults apply). Called on the UI thread.
  void definirFonteConfiguracao(std::function<ConfiguracaoImpressao()> fonte);
  ConfiguracaoImpressao configuracaoAtual() const;
  // The clock of the print times (tests stop it); nullptr: the system's.
  void definirRelogio(const Clock* relogio);
  // Waits until every print queued so far has ended (the prints of a sale and of a closing
  // run one after the other on their own worker).
  void aguardarImpressoes();

  // Where a print that failed is told to the operator, with what to do and its PDF; called
  // on the main thread (the start-up shows it over the active window). Empty: only the log.
  void definirAvisoFalha(std::function<void(const FalhaImpressao&)> aviso);
  // Hands a failed print to that place, from any thread (logged too).
  void avisarFalha(FalhaImpressao falha) const;

  // The closing receipt (the cash summary) on the receipt printer, not awaited.
  void imprimirFechamentoCaixa(const PedidoImpressaoCaixa& pedido);

  // The system default (ImpressoraBackend::nomePadraoSistema) first, then this computer's printers, no
  // duplicates; only the first when the spooler cannot be asked.
  QStringList listarImpressorasDisponiveis() const;
  // A short ESC/POS test page sent raw to the printer through the spooler; blocking (run it
  // on a worker). `larguraPapel` is the stored paper size ("58mm" or the 80 mm default).
  ResultadoImpressaoRaw imprimirTesteConfiguracao(const QString& impressora, const QString& larguraPapel,
                                                  bool cortarPapel) const;

  // ESC p on both drawer connectors, then BEL.
  static QByteArray comandoGaveta();
  // Sends the drawer kick to the printer (a default name or blank: the system's
  // default) as a raw job on a worker, and answers on the main thread whether the
  // spooler finished the job, not merely whether it was handed over.
  void abrirGaveta(const QString& impressora, std::function<void(bool)> done);

  // A sale's coupon, DANFE NFC-e, on-account or card receipt, read from the stored sale (and
  // its NFC-e) and printed on the print queue, not awaited.
  void imprimirVenda(const PedidoImpressaoVenda& pedido);

  QList<PedidoImpressaoCaixa> pedidosRegistrados() const;
  QList<PedidoImpressaoVenda> pedidosVendaRegistrados() const;
  void limparPedidos();

 private:
  ImpressaoService();
  ~ImpressaoService();
  void registrar(const PedidoImpressaoCaixa& pedido, const char* oQue);
  // A receipt the printer refused (a queued one may yet print: not told), with its markup.
  void avisarFalhaCupom(const QString& oQue, const ResultadoImpressaoRaw& r, const QString& texto,
                        const QString& nomePdf, bool daVenda = true) const;
  void enfileirar(std::function<void()> trabalho);
  void imprimirVendaAgora(const PedidoImpressaoVenda& pedido, const ConfiguracaoImpressao& config,
                          const std::shared_ptr<Database>& db) const;
  void imprimirDanfeNfceAgora(const PedidoImpressaoVenda& pedido, const std::shared_ptr<Database>& db) const;
  QDateTime agora() const;
  QString operadorPadrao(const VendaModel& venda, const std::optional<QString>& nomeOperador) const;
  QString terminalPadrao(const VendaModel& venda) const;

  struct Fila;
  std::unique_ptr<Fila> fila_;
  std::function<ConfiguracaoImpressao()> fonteConfiguracao_;
  std::function<void(const FalhaImpressao&)> avisoFalha_;
  const Clock* relogio_ = nullptr;
  mutable Trava mutex_{"impressao_service:mutex_"};
  QList<PedidoImpressaoCaixa> pedidos_;
  QList<PedidoImpressaoVenda> pedidosVenda_;
};
