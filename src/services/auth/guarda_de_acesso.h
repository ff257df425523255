#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "core/database/escopo_de_operacao.h"
#include "models/autorizacao_supervisor_model.h"
#include "models/usuario_model.h"

class Database;

// The one check every guarded writer passes before it writes. The user logged in on this
// terminal is read again from the database at the action, so a user deactivated, or whose
// profile or grants changed since the login, is judged as they are now. A user without the
// right (or above a limit of the profile) may go on only with a supervisor's release of this
// very operation: unspent, unexpired, asked by this user, its supervisor still active and
// holding the right and a limit that covers the amount; the release is spent here, once,
// on the document it names. With nobody logged in (the program's own work: seeds,
// synchronisation, imports) there is no user to check.
class GuardaDeAcesso {
 public:
  struct Pedido {
    QString codigo;                      // permission code
    QString descricao;                   // what is refused, in words: "realizar sangria"
    std::optional<QString> liberacaoId;  // a supervisor's release, when one was asked
    QString autorizadorId;               // or the supervisor who released it: their newest unspent release
    QString documentoId;                 // what the release is spent on
    QString parametroLimite;             // a limit of the profile bounding `valor`
    std::optional<double> valor;
    bool emDias = false;  // `valor` and the limit count days, not reais
    // The release is spent in the first transaction that writes on this thread while the result's
    // act is open, with those writes: back if they roll back, and of two acts holding it the
    // second is rolled back. Otherwise it is spent here, in a statement of its own.
    bool gastaAoGravar = false;
  };
  struct Resultado {
    std::optional<UsuarioModel> usuario;  // none: nobody is logged in
    std::optional<AutorizacaoSupervisorModel> liberacao;
    // The act granted: the writes of this thread may use the right while the result lives, so
    // keep it until the act's writes are done.
    std::unique_ptr<EscopoDeOperacao> escopo;
  };

  // Throws AppException (code "ACESSO_NEGADO") on refusal; nothing was spent then.
  static Resultado exigir(const Pedido& pedido, std::shared_ptr<Database> database = {});
  // The rights of the registers written from their own screens, asked on the thread that writes and
  // held while it writes: products with their prices, categories and the services sold beside
  // them; the company's data and fiscal set-up (operation natures, tax rules).
  static Resultado exigirGestaoDeProdutos(const QString& oQue, std::shared_ptr<Database> database = {});
  static Resultado exigirGestaoDaEmpresa(const QString& oQue, std::shared_ptr<Database> database = {});
  // The same question without spending anything nor throwing: the refusal's words, or none.
  static std::optional<QString> recusa(const Pedido& pedido, std::shared_ptr<Database> database = {});
  // A refusal set inside another sentence, as "(...)": no capital, no full stop of its own.
  static QString comoOracao(const QString& recusa);

  // What the user logged in now may see of the figures that tell cost and profit; every screen,
  // report and export that computes one asks here, once per load. Nobody logged in: everything.
  struct Visao {
    bool lucroDaVenda = true;      // margin and profit of the sales
    bool custoDaVenda = true;      // cost of the items sold
    bool custoDoEstoque = true;    // unit and average cost, stock at cost
    bool relatorioDeLucro = true;  // the profit and margin reports
  };
  static Visao visao(std::shared_ptr<Database> database = {});
  // The user logged in now, as stored, for readers that judge the rights themselves:
  // `logado` false when nobody is logged in; `usuario` none when that user is gone or deactivated.
  struct Sessao {
    bool logado = false;
    std::optional<UsuarioModel> usuario;
  };
  static Sessao sessao(std::shared_ptr<Database> database = {});
  static bool podeVer(const QString& codigo, std::shared_ptr<Database> database = {});
  static inline const QString kVerLucroDaVenda = QStringLiteral("SALE_PROFIT_VIEW");
  static inline const QString kVerCustoDaVenda = QStringLiteral("SALE_COST_VIEW");
  static inline const QString kVerCustoDoEstoque = QStringLiteral("STOCK_COST_VIEW");
  static inline const QString kVerRelatorioDeLucro = QStringLiteral("REPORT_PROFIT");

  // The limit a user's profile sets on a parameter (none: no limit, as for administrators).
  static std::optional<double> limiteDoPerfil(const UsuarioModel& usuario, const QString& chave);

  static inline const QString kCodigoRecusa = QStringLiteral("ACESSO_NEGADO");
  // The refund ceiling ("Teto Estorno"), in reais; a profile that stores only the older
  // centavos key is bounded by it.
  static inline const QString kTetoEstorno = QStringLiteral("max_refund_amount");
};
