#include "providers/armazem_provider.h"

#include <QMetaObject>

#include "core/utils/log.h"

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
  if (!filialId || filialId->isEmpty() || filialId == filialId_) return;
  filialId_ = filialId;
  const QString id = *filialId;
  QMetaObject::invokeMethod(
      this,
      [this, id] {
        if (filialId_ == id) carregarParaFilial(id);
      },
      Qt::QueuedConnection);
}

void ArmazemProvider::carregarParaFilial(const QString& filialId, bool notificar) {
  filialId_ = filialId;
  carregando_ = true;
  if (notificar) emit changed();
  try {
    armazens_ = repo_->listarPorFilial(filialId, false);
    armazemPadrao_ = repo_->getPadrao(filialId);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[ESTOQUE] Erro ao carregar armazéns: ") + QString::fromUtf8(e.what()));
  }
  carregando_ = false;
  emit changed();
}

std::optional<ArmazemModel> ArmazemProvider::criarArmazem(const QString& nome, const std::optional<QString>& descricao,
                                                          TipoArmazem tipo, bool isPadrao, const QString& empresaId,
                                                          const QString& filialId) {
  std::optional<ArmazemModel> criado;
  try {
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
    Log::warn(QStringLiteral("[ESTOQUE] Erro ao criar armazém: ") + QString::fromUtf8(e.what()));
    emit changed();
    return std::nullopt;
  }
  carregarParaFilial(filialId, false);
  return criado;
}

template <typename F>
bool ArmazemProvider::escrever(F&& operacao) {
  try {
    operacao();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[ESTOQUE] Operação de armazém recusada: ") + QString::fromUtf8(e.what()));
    emit changed();
    return false;
  }
  if (filialId_)
    carregarParaFilial(*filialId_, false);
  else
    emit changed();
  return true;
}

bool ArmazemProvider::atualizarArmazem(const ArmazemModel& armazem) {
  return escrever([&] { repo_->atualizar(armazem); });
}

bool ArmazemProvider::inativarArmazem(const QString& id) {
  return escrever([&] { repo_->inativar(id); });
}

bool ArmazemProvider::reativarArmazem(const QString& id) {
  return escrever([&] { repo_->reativar(id); });
}

bool ArmazemProvider::definirPadrao(const QString& id) {
  if (!filialId_) return false;
  carregando_ = true;
  emit changed();
  try {
    repo_->definirPadrao(id, *filialId_);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[ESTOQUE] Erro ao definir armazém padrão: ") + QString::fromUtf8(e.what()));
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
    t = repo_->executarTransferencia(armazemDestinoId, armazemOrigemId, empresaId, filialDestinoId, filialOrigemId,
                                     itens, observacao, usuarioId);
  } catch (...) {
    emit changed();
    throw;
  }
  if (filialId_)
    carregarParaFilial(*filialId_, false);
  else
    emit changed();
  return t;
}
