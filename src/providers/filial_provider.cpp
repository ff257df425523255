/*
 * Works out which shops a user may work in and which one is current, and remembers the choice per
 * company in QSettings. Loading lists the active shops, filters them by the user's scopes and then
 * picks the current one; switching asks regraTrocaLoja() first and then saves the choice. The
 * company id ties these together, since it selects the shops to list and names the saved entry.
 * The interface methods run the same load and switch and hand out reduced LojaDoUsuario values.
 */
#include "providers/filial_provider.h"

#include <QSettings>

#include "core/utils/log.h"

namespace {

LojaDoUsuario comoLoja(const FilialModel& f) { return {f.id, f.nome, f.isMatriz}; }

}  // namespace

FilialProvider::FilialProvider(FilialRepository repo, UsuarioAtualFn usuarioAtual, QObject* parent)
    : AppStateHolder(parent),
      repo_(std::move(repo)),
      usuarioAtual_(std::move(usuarioAtual)),
      seguidor_(this, [this](const QString& antigo, const QString& novo) {
        // The current shop is a separate copy, not a reference into the list, so the company id
        // has to be replaced in all three places.
        if (empresaId_ == antigo) empresaId_ = novo;
        for (FilialModel& l : lojas_)
          if (l.empresaId == antigo) l.empresaId = novo;
        if (lojaAtual_ && lojaAtual_->empresaId == antigo) lojaAtual_->empresaId = novo;
        emit changed();
      }) {}

// No user, an admin or an allowed ALL scope gives the whole list. Otherwise only the branches
// named in allowed scopes remain: for shops A, B and C with scopes B and X, the result is B.
QList<FilialModel> FilialProvider::filtrarPorPermissao(const QList<FilialModel>& lojas,
                                                       const std::optional<UsuarioModel>& u) {
  if (!u || u->isAdmin) return lojas;
  QStringList permitidas;
  for (const UserScopeModel& s : u->scopes) {
    if (!s.permitido) continue;
    if (s.scopeType == ScopeType::ALL || (s.scopeType == ScopeType::FILIAL && s.scopeValue == QStringLiteral("ALL")))
      return lojas;
    if (s.scopeType == ScopeType::FILIAL) permitidas << s.scopeValue;
  }
  QList<FilialModel> out;
  // Once a branch is named, the answer stays within the named ones and may be empty. The
  // head-office fallback below is only for users with no branch scope at all.
  if (!permitidas.isEmpty()) {
    for (const FilialModel& f : lojas)
      if (permitidas.contains(f.id)) out << f;
    return out;
  }
  for (const FilialModel& f : lojas)
    if (f.isMatriz) out << f;
  if (out.isEmpty() && !lojas.isEmpty()) out << lojas.first();
  return out;
}

// Called without a company, it keeps the one already set. If the query throws, the shops and the
// current one stay as they were and a warning is logged.
void FilialProvider::carregar(const std::optional<QString>& empresaId, const std::optional<QString>& filialDoTerminalId,
                              const std::optional<UsuarioModel>& usuario) {
  emit changed();
  // Has to come before the choice below, because lerUltimaLoja() builds its key from this id.
  if (empresaId) empresaId_ = empresaId;
  try {
    lojas_ = filtrarPorPermissao(repo_.listarAtivas(empresaId_.value_or(QString())), usuario);
    if (lojas_.isEmpty()) {
      lojaAtual_.reset();
    } else {
      // Finds an id in the list just loaded, so the current shop gets fresh data and one that is
      // no longer listed is dropped.
      auto presente = [&](const std::optional<QString>& id) -> std::optional<FilialModel> {
        if (!id) return std::nullopt;
        for (const FilialModel& f : lojas_)
          if (f.id == *id) return f;
        return std::nullopt;
      };
      // The order is current shop, remembered shop, the terminal's shop, head office, first in the
      // list. With no current shop, a remembered D that is not listed and a terminal set to C, the
      // choice is C.
      std::optional<FilialModel> escolhida =
          presente(lojaAtual_ ? std::optional<QString>(lojaAtual_->id) : std::nullopt);
      if (!escolhida) escolhida = presente(lerUltimaLoja());
      if (!escolhida) escolhida = presente(filialDoTerminalId);
      if (!escolhida)
        for (const FilialModel& f : lojas_)
          if (f.isMatriz) {
            escolhida = f;
            break;
          }
      lojaAtual_ = escolhida ? *escolhida : lojas_.first();
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[FilialProvider] Falha ao carregar as lojas: ") + QString::fromUtf8(e.what()));
  }
  emit changed();
}

TrocaLojaResultado FilialProvider::trocar(const QString& lojaId, bool caixaAberto, bool vendaEmAndamento) {
  const QList<LojaDoUsuario> disponiveis = lojas();
  // An answer from the rule ends the switch with nothing changed here; only an empty one lets it
  // go on.
  if (auto decidido = regraTrocaLoja(disponiveis, lojaAtual(), lojaId, caixaAberto, vendaEmAndamento)) return *decidido;
  for (const FilialModel& f : lojas_) {
    if (f.id != lojaId) continue;
    lojaAtual_ = f;
    gravarUltimaLoja(f);
    emit changed();
    return {true, {}};
  }
  return {false, QStringLiteral("Você não tem acesso a esta loja.")};
}

std::optional<QString> FilialProvider::filialAtualId() const {
  return lojaAtual_ ? std::optional<QString>(lojaAtual_->id) : std::nullopt;
}

// Runs in the caller's thread and calls done before returning, even after a failed load, since
// carregar() catches standard exceptions.
void FilialProvider::carregarLojas(const Carga& carga, std::function<void()> done) {
  carregar(carga.empresaId, carga.filialDoTerminalId, usuarioAtual_ ? usuarioAtual_() : std::nullopt);
  if (done) done();
}

QList<LojaDoUsuario> FilialProvider::lojas() const {
  QList<LojaDoUsuario> out;
  for (const FilialModel& f : lojas_) out << comoLoja(f);
  return out;
}

std::optional<LojaDoUsuario> FilialProvider::lojaAtual() const {
  return lojaAtual_ ? std::optional<LojaDoUsuario>(comoLoja(*lojaAtual_)) : std::nullopt;
}

void FilialProvider::trocarLoja(const LojaDoUsuario& loja, bool caixaAberto, bool vendaEmAndamento,
                                std::function<void(TrocaLojaResultado)> done) {
  const TrocaLojaResultado r = trocar(loja.id, caixaAberto, vendaEmAndamento);
  if (done) done(r);
}

// Leaves the saved entry in QSettings alone, so a later load for the same company can return to
// the remembered shop.
void FilialProvider::limpar() {
  lojas_.clear();
  lojaAtual_.reset();
  empresaId_.reset();
  emit changed();
}

// Each company has its own entry: company "42" reads "loja_ativa_42". With no company there is no
// key, and the answer is none.
std::optional<QString> FilialProvider::lerUltimaLoja() const {
  if (!empresaId_ || empresaId_->isEmpty()) return std::nullopt;
  const QVariant v = QSettings().value(QStringLiteral("loja_ativa_") + *empresaId_);
  if (!v.isValid() || v.toString().isEmpty()) return std::nullopt;
  return v.toString();
}

void FilialProvider::gravarUltimaLoja(const FilialModel& loja) const {
  // The session may have no company id, as carregar() can run without one; the shop's own is then
  // used for the key.
  const QString empresa = empresaId_ && !empresaId_->isEmpty() ? *empresaId_ : loja.empresaId;
  if (empresa.isEmpty()) return;
  QSettings prefs;
  prefs.setValue(QStringLiteral("loja_ativa_") + empresa, loja.id);
  // setValue() alone may only buffer the change; sync() forces the write, so that status() can
  // report its error.
  prefs.sync();
  if (prefs.status() != QSettings::NoError)
    Log::warn(
        QStringLiteral("[FilialProvider] Não foi possível lembrar a loja escolhida: erro ao gravar as preferências."));
}
