/*
 * Keeps the warehouse list and default warehouse of one store in memory and runs the warehouse
 * operations against the repository. Writes first ask for the user's rights, then touch the
 * repository, then reload the list, and that reload also sends the change signal. Most writers
 * turn exceptions into an error text and a negative answer, while the transfer and the product
 * listing let them reach the caller. A store change is recorded immediately but loaded through the
 * event queue, so a burst of changes does not load stores already left behind.
 */
#include "providers/armazem_provider.h"

#include <vector>

#include <QMetaObject>

#include "core/app_exception.h"
#include "core/utils/log.h"
#include "services/auth/guarda_de_acesso.h"

namespace {

const QString kArmCriar = QStringLiteral("WAREHOUSE_CREATE");
const QString kArmEditar = QStringLiteral("WAREHOUSE_EDIT");
const QString kArmInativar = QStringLiteral("WAREHOUSE_DISABLE");
const QString kArmPadrao = QStringLiteral("WAREHOUSE_SET_DEFAULT");
const QString kArmTransferir = QStringLiteral("WAREHOUSE_TRANSFER");
// the older code of the same move, held by the stock and supervisor profiles
const QString kArmTransferirEstoque = QStringLiteral("STOCK_TRANSFER");
const QString kArmVerEstoque = QStringLiteral("WAREHOUSE_STOCK_VIEW");

// The acts asked for one write, held until its writes are done.
struct ArmAtos {
  // Keeping the results here ties their lifetime to this object, so where it is declared decides
  // how long they last.
  std::vector<GuardaDeAcesso::Resultado> atos;
  // A refusal leaves as an exception, so the statements after a call run only once the right is
  // granted.
  void exigir(const QString& codigo, const char* descricao) {
    atos.push_back(GuardaDeAcesso::exigir({.codigo = codigo, .descricao = QString::fromUtf8(descricao)}));
  }
};

}  // namespace

ArmazemProvider::ArmazemProvider(std::shared_ptr<ArmazemRepository> repository, QObject* parent)
    : AppStateHolder(parent), repo_(std::move(repository)) {}

ArmazemProvider::~ArmazemProvider() = default;

QList<ArmazemModel> ArmazemProvider::armazensAtivos() const {
  QList<ArmazemModel> out;
  for (const ArmazemModel& a : armazens_)
    if (a.ativo) out << a;
  return out;
}

void ArmazemProvider::atualizarFilial(const std::optional<QString>& filialId) {
  // A missing or empty id keeps the last store. The equality test matters because the registry
  // repeats the id on every notification, even when it has not changed.
  if (!filialId || filialId->isEmpty() || filialId == filialId_) return;
  filialId_ = filialId;
  const QString id = *filialId;
  QMetaObject::invokeMethod(
      this,
      [this, id] {
        // If the store goes from A to B before the queue runs, the call queued for A finds B
        // recorded and does nothing; only B is loaded.
        if (filialId_ == id) carregarParaFilial(id);
      },
      Qt::QueuedConnection);
}

void ArmazemProvider::carregarParaFilial(const QString& filialId, bool notificar) {
  // Any load moves the provider to the given store, so creating a warehouse for another store also
  // switches the list to it.
  filialId_ = filialId;
  carregando_ = true;
  // The flag silences only this first signal, the one that shows loading in progress; the closing
  // one is sent regardless.
  if (notificar) emit changed();
  try {
    armazens_ = repo_->listarPorFilial(filialId, false);
    armazemPadrao_ = repo_->getPadrao(filialId);
  } catch (const std::exception& e) {
    // The failure is only logged and the error text stays untouched, so a writer whose reload
    // fails still reports its completed write as a success.
    Log::warn(QStringLiteral("[ESTOQUE] Erro ao carregar armazéns: ") + QString::fromUtf8(e.what()));
  }
  carregando_ = false;
  emit changed();
}

std::optional<ArmazemModel> ArmazemProvider::criarArmazem(const QString& nome, const std::optional<QString>& descricao,
                                                          TipoArmazem tipo, bool isPadrao, const QString& empresaId,
                                                          const QString& filialId) {
  std::optional<ArmazemModel> criado;
  erro_.reset();
  try {
    // Inside the try, so a refused right takes the same path as a repository failure: text kept,
    // signal sent, none returned.
    ArmAtos atos;
    atos.exigir(kArmCriar, "cadastrar armazéns");
    // a new default replaces the store's default
    if (isPadrao) atos.exigir(kArmPadrao, "definir o armazém padrão da loja");
    ArmazemModel a;
    a.codigo = repo_->proximoCodigo(filialId);
    a.empresaId = empresaId;
    a.filialId = filialId;
    a.nome = nome;
    a.tipo = tipo;
    a.isPadrao = isPadrao;
    a.ativo = true;
    a.descricao = descricao;
    criado = repo_->criar(a);
  } catch (const std::exception& e) {
    erro_ = AppException::mensagemDe(e);
    Log::warn(QStringLiteral("[ESTOQUE] Erro ao criar armazém: ") + *erro_);
    emit changed();
    return std::nullopt;
  }
  carregarParaFilial(filialId, false);
  return criado;
}

// Shared frame of the simple writers: the callable does its own rights checks and repository call,
// and anything it throws derived from std::exception becomes the error text and false.
template <typename F>
bool ArmazemProvider::escrever(F&& operacao) {
  erro_.reset();
  try {
    operacao();
  } catch (const std::exception& e) {
    erro_ = AppException::mensagemDe(e);
    Log::warn(QStringLiteral("[ESTOQUE] Operação de armazém recusada: ") + *erro_);
    emit changed();
    return false;
  }
  // Without a store there is nothing to reload, so the signal is sent directly to let listeners
  // see the cleared error.
  if (filialId_)
    carregarParaFilial(*filialId_, false);
  else
    emit changed();
  return true;
}

bool ArmazemProvider::atualizarArmazem(const ArmazemModel& armazem) {
  return escrever([&] {
    ArmAtos atos;
    atos.exigir(kArmEditar, "alterar armazéns");
    // the whole row is rewritten: its flags are the default's and the inactivation's rights
    const std::optional<ArmazemModel> atual = repo_->getById(armazem.id);
    // The default right is asked only when the flag would change, for example from true to false.
    // With no stored row, a false flag counts as no change.
    if (atual ? atual->isPadrao != armazem.isPadrao : armazem.isPadrao)
      atos.exigir(kArmPadrao, "definir o armazém padrão da loja");
    // Stricter than the default flag: a row that cannot be found asks for this right whatever the
    // new value is.
    if (!atual || atual->ativo != armazem.ativo) atos.exigir(kArmInativar, "inativar ou reativar armazéns");
    repo_->atualizar(armazem);
  });
}

bool ArmazemProvider::inativarArmazem(const QString& id) {
  return escrever([&] {
    ArmAtos atos;
    atos.exigir(kArmInativar, "inativar ou reativar armazéns");
    repo_->inativar(id);
  });
}

bool ArmazemProvider::reativarArmazem(const QString& id) {
  return escrever([&] {
    ArmAtos atos;
    atos.exigir(kArmInativar, "inativar ou reativar armazéns");
    repo_->reativar(id);
  });
}

bool ArmazemProvider::definirPadrao(const QString& id) {
  // With no store recorded this answers false without a signal, and any earlier error text stays.
  if (!filialId_) return false;
  erro_.reset();
  // Declared outside both try blocks so that the granted right is still held while the second one
  // writes.
  ArmAtos atos;
  try {
    atos.exigir(kArmPadrao, "definir o armazém padrão da loja");
  } catch (const std::exception& e) {
    erro_ = AppException::mensagemDe(e);
    emit changed();
    return false;
  }
  carregando_ = true;
  emit changed();
  try {
    repo_->definirPadrao(id, *filialId_);
  } catch (const std::exception& e) {
    erro_ = AppException::mensagemDe(e);
    Log::warn(QStringLiteral("[ESTOQUE] Erro ao definir armazém padrão: ") + *erro_);
    // The failure path skips the reload, which is what normally ends the loading state, so it must
    // be ended here.
    carregando_ = false;
    emit changed();
    return false;
  }
  carregarParaFilial(*filialId_, false);
  return true;
}

TransferenciaArmazemModel ArmazemProvider::transferir(const QString& armazemDestinoId, const QString& armazemOrigemId,
                                                      const QString& empresaId, const QString& filialDestinoId,
                                                      const QString& filialOrigemId,
                                                      const QList<TransferenciaArmazemItemModel>& itens,
                                                      const QString& observacao,
                                                      const std::optional<QString>& usuarioId) {
  TransferenciaArmazemModel t;
  try {
    ArmAtos atos;
    // Either code is enough: STOCK_TRANSFER is probed first, and when it is refused
    // WAREHOUSE_TRANSFER is demanded. A user with neither is therefore refused on the latter.
    atos.exigir(GuardaDeAcesso::recusa({.codigo = kArmTransferirEstoque}) ? kArmTransferir : kArmTransferirEstoque,
                "transferir estoque entre armazéns");
    t = repo_->executarTransferencia(armazemDestinoId, armazemOrigemId, empresaId, filialDestinoId, filialOrigemId,
                                     itens, observacao, usuarioId);
  } catch (...) {
    // The error text is not set here; the caller learns the reason from the rethrown exception.
    emit changed();
    throw;
  }
  // Reloads the store being shown, which need not be the origin or the destination of the
  // transfer.
  if (filialId_)
    carregarParaFilial(*filialId_, false);
  else
    emit changed();
  return t;
}

QList<QVariantMap> ArmazemProvider::listarProdutosDoArmazem(const QString& id) const {
  // The temporary lasts for this statement only: the right is checked before the read, not held
  // during it.
  ArmAtos().exigir(kArmVerEstoque, "ver o estoque por armazém");
  return repo_->listarProdutosDoArmazem(id);
}
