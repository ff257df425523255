#include "providers/ajuste_estoque_provider.h"

#include <QMetaObject>

#include "core/utils/log.h"
#include "models/usuario_model.h"

AjusteEstoqueProvider::AjusteEstoqueProvider(std::shared_ptr<AjusteEstoqueRepository> repository, QObject* parent)
    : AppStateHolder(parent), repo_(std::move(repository)) {}

AjusteEstoqueProvider::~AjusteEstoqueProvider() = default;

void AjusteEstoqueProvider::atualizarFilial(const std::optional<QString>& filialId) {
  if (filialId == filialId_) return;
  filialId_ = filialId;
  if (ajustes_.isEmpty()) return;
  QMetaObject::invokeMethod(this, [this] { carregarAjustes(); }, Qt::QueuedConnection);
}

void AjusteEstoqueProvider::carregarAjustes(const std::optional<QString>& filialId) {
  erro_.reset();
  emit changed();
  try {
    ajustes_ = repo_->listarAjustes(filialId ? filialId : filialId_);
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao carregar histórico de ajustes: ") + QString::fromUtf8(e.what());
  }
  emit changed();
}

void AjusteEstoqueProvider::carregarMotivos() {
  erro_.reset();
  emit changed();
  try {
    motivos_ = repo_->listarMotivos();
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao carregar motivos de ajuste: ") + QString::fromUtf8(e.what());
  }
  emit changed();
}

std::optional<AjusteEstoqueModel> AjusteEstoqueProvider::registrarAjuste(const RegistroAjusteEstoque& registro,
                                                                         const UsuarioModel& usuario) {
  erro_.reset();
  emit changed();
  try {
    AjusteEstoqueModel a = repo_->registrarAjuste(registro, usuario);
    ajustes_.prepend(a);
    emit changed();
    return a;
  } catch (const std::exception& e) {
    QString texto = QString::fromUtf8(e.what());
    const int prefixo = texto.indexOf(QLatin1String("Exception: "));
    if (prefixo >= 0) texto.remove(prefixo, 11);
    erro_ = texto;
    Log::warn(QStringLiteral("[ESTOQUE] Ajuste de estoque recusado: ") + texto);
  }
  emit changed();
  return std::nullopt;
}

double AjusteEstoqueProvider::consultarSaldoArmazem(const QString& armazemId, const QString& produtoId) const {
  try {
    return repo_->getSaldoProdutoArmazem(armazemId, produtoId);
  } catch (const std::exception&) {
    return 0.0;
  }
}
