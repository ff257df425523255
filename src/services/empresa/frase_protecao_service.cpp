/*
 * Finds the protected values kept in several tables and moves them from one passphrase to another.
 * Each source function turns its rows into pairs of closures, one that tries to open the value
 * under a given passphrase and one that writes it back under another, so the counting and
 * re-encrypting code knows nothing of tables or formats. The service gathers the sources' lists,
 * tests each secret against the current and the new passphrase, and either reports the counts or
 * applies the change. The process passphrase is replaced last, after the rewritten rows are
 * committed.
 */
#include "services/empresa/frase_protecao_service.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/log.h"
#include "repositories/cobranca_integracao_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/fiscal/criptografia_fiscal_service.h"

namespace {

QList<FraseProtecaoService::Segredo> segredosDasConfiguracoes(DatabaseExecutor& db) {
  QList<FraseProtecaoService::Segredo> out;
  // The prefix marks a protected value, so plain settings are neither counted nor rewritten.
  const DbRows rows = db.rawQuery(QStringLiteral("SELECT chave, valor FROM configuracoes WHERE valor LIKE ?"),
                                  {QStringLiteral("enc:v1:%")});
  for (const DbRow& row : rows) {
    const QString chave = row.value(QStringLiteral("chave")).toString();
    const QString guardado = row.value(QStringLiteral("valor")).toString();
    FraseProtecaoService::Segredo s;
    // Captures are copies: the closures are called after this function has returned and its rows
    // are gone.
    s.abrir = [chave, guardado](const QString& pass) {
      return ConfiguracaoRepository::fromStoredWith(pass, chave, guardado);
    };
    s.regravar = [chave](DatabaseExecutor& tx, const QString& pass, const QString& claro) {
      // The setting's key is part of the encryption context, which ties the ciphertext to its row:
      // for a key "abc" the context is "configuracoes:abc". Changing this text here alone would
      // write values that the settings reader could no longer open.
      tx.rawUpdate(QStringLiteral("UPDATE configuracoes SET valor = ? WHERE chave = ?"),
                   {ProtecaoSegredos::encryptWith(pass, claro, "configuracoes:" + chave.toUtf8()), chave});
    };
    out.append(s);
  }
  return out;
}

// An exception while decrypting becomes an empty result, so a passphrase that does not fit counts
// as "unreadable" and the walk over the remaining secrets goes on.
std::optional<QString> abrirSenhaFiscal(const QString& pass, const QByteArray& blob, const QByteArray& nonce) {
  try {
    return CriptografiaFiscalService::instance().decifrarSenhaCom(pass, blob, nonce);
  } catch (...) {
    return std::nullopt;
  }
}

// Certificate passwords: the company's (bytes) and each terminal's own (Base64 texts).
QList<FraseProtecaoService::Segredo> segredosFiscais(DatabaseExecutor& db) {
  QList<FraseProtecaoService::Segredo> out;
  // A database whose table has no nonce column gives no secrets here, where the query below would
  // fail on the missing column.
  if (DatabaseMigrations::_getTableColumns(db, QStringLiteral("empresa_certificado_digital"))
          .contains(QStringLiteral("senha_nonce"))) {
    const DbRows rows =
        db.rawQuery(QStringLiteral("SELECT id, senha_criptografada, senha_nonce FROM empresa_certificado_digital"));
    for (const DbRow& r : rows) {
      const QByteArray blob = r.value(QStringLiteral("senha_criptografada")).toByteArray();
      const QByteArray nonce = r.value(QStringLiteral("senha_nonce")).toByteArray();
      // Password and nonce are only usable together; a row lacking either is skipped and does not
      // enter the totals.
      if (blob.isEmpty() || nonce.isEmpty()) continue;
      const QString id = r.value(QStringLiteral("id")).toString();
      FraseProtecaoService::Segredo s;
      s.abrir = [blob, nonce](const QString& pass) { return abrirSenhaFiscal(pass, blob, nonce); };
      s.regravar = [id](DatabaseExecutor& tx, const QString& pass, const QString& claro) {
        // Encrypting yields a new password and nonce pair. Both columns go in the same UPDATE,
        // since a new ciphertext beside the old nonce could not be opened again.
        const auto [b, n] = CriptografiaFiscalService::instance().cifrarSenhaCom(pass, claro);
        tx.rawUpdate(QStringLiteral("UPDATE empresa_certificado_digital SET senha_criptografada = ?, senha_nonce = ? "
                                    "WHERE id = ?"),
                     {b, n, id});
      };
      out.append(s);
    }
  }
  if (DatabaseMigrations::_getTableColumns(db, QStringLiteral("loja_computadores"))
          .contains(QStringLiteral("certificado_local_nonce"))) {
    const DbRows rows = db.rawQuery(
        QStringLiteral("SELECT id, certificado_local_senha, certificado_local_nonce FROM loja_computadores WHERE "
                       "certificado_local_senha IS NOT NULL AND certificado_local_senha <> ''"));
    for (const DbRow& r : rows) {
      // These columns hold text, not bytes: decoded here for the cipher and encoded to Base64
      // again when written back.
      const auto blob = QByteArray::fromBase64Encoding(
          r.value(QStringLiteral("certificado_local_senha")).toString().trimmed().toLatin1());
      const auto nonce = QByteArray::fromBase64Encoding(
          r.value(QStringLiteral("certificado_local_nonce")).toString().trimmed().toLatin1());
      if (!blob || !nonce || blob.decoded.isEmpty() || nonce.decoded.isEmpty()) continue;
      const QString id = r.value(QStringLiteral("id")).toString();
      FraseProtecaoService::Segredo s;
      s.abrir = [b = *blob, n = *nonce](const QString& pass) { return abrirSenhaFiscal(pass, b, n); };
      s.regravar = [id](DatabaseExecutor& tx, const QString& pass, const QString& claro) {
        const auto [b, n] = CriptografiaFiscalService::instance().cifrarSenhaCom(pass, claro);
        tx.rawUpdate(QStringLiteral("UPDATE loja_computadores SET certificado_local_senha = ?, "
                                    "certificado_local_nonce = ? WHERE id = ?"),
                     {QString::fromLatin1(b.toBase64()), QString::fromLatin1(n.toBase64()), id});
      };
      out.append(s);
    }
  }
  return out;
}

// The payment providers' credentials.
QList<FraseProtecaoService::Segredo> segredosPagamentos(DatabaseExecutor& db) {
  QList<FraseProtecaoService::Segredo> out;
  // Each closure keeps its own copy of the credential, as the loop's reference ends with the list.
  // The repository does both the opening and the rewriting, so the storage format stays its
  // concern.
  for (const auto& c : PagamentoIntegracaoRepository::credenciaisGuardadas(db)) {
    FraseProtecaoService::Segredo s;
    s.abrir = [c](const QString& pass) { return PagamentoIntegracaoRepository::abrirCom(pass, c); };
    s.regravar = [c](DatabaseExecutor& tx, const QString& pass, const QString& claro) {
      PagamentoIntegracaoRepository::regravarCom(tx, pass, c, claro);
    };
    out.append(s);
  }
  return out;
}

// The billing gateways' credentials.
QList<FraseProtecaoService::Segredo> segredosCobranca(DatabaseExecutor& db) {
  QList<FraseProtecaoService::Segredo> out;
  for (const auto& c : CobrancaIntegracaoRepository::credenciaisGuardadas(db)) {
    FraseProtecaoService::Segredo s;
    s.abrir = [c](const QString& pass) { return CobrancaIntegracaoRepository::abrirCom(pass, c); };
    s.regravar = [c](DatabaseExecutor& tx, const QString& pass, const QString& claro) {
      CobrancaIntegracaoRepository::regravarCom(tx, pass, c, claro);
    };
    out.append(s);
  }
  return out;
}

// The NFC-e security codes of the companies' fiscal settings.
QList<FraseProtecaoService::Segredo> segredosCsc(DatabaseExecutor& db) {
  QList<FraseProtecaoService::Segredo> out;
  if (!DatabaseMigrations::_getTableColumns(db, QStringLiteral("empresa_fiscal_config"))
           .contains(QStringLiteral("csc_nfce")))
    return out;
  const DbRows rows =
      db.rawQuery(QStringLiteral("SELECT id, empresa_id, csc_nfce FROM empresa_fiscal_config WHERE csc_nfce LIKE ?"),
                  {QStringLiteral("enc:v1:%")});
  for (const DbRow& r : rows) {
    const QString id = r.value(QStringLiteral("id")).toString();
    // The context comes from the company's id while the UPDATE finds the row by its own id. Both
    // closures share this one value, so what is rewritten opens again under the same context.
    const QByteArray contexto = FiscalConfigRepository::contextoCsc(r.value(QStringLiteral("empresa_id")).toString());
    const QString guardado = r.value(QStringLiteral("csc_nfce")).toString();
    FraseProtecaoService::Segredo s;
    s.abrir = [guardado, contexto](const QString& pass) {
      return ProtecaoSegredos::decryptWith(pass, guardado, contexto);
    };
    s.regravar = [id, contexto](DatabaseExecutor& tx, const QString& pass, const QString& claro) {
      tx.rawUpdate(QStringLiteral("UPDATE empresa_fiscal_config SET csc_nfce = ? WHERE id = ?"),
                   {ProtecaoSegredos::encryptWith(pass, claro, contexto), id});
    };
    out.append(s);
  }
  return out;
}

}  // namespace

FraseProtecaoService::FraseProtecaoService(std::shared_ptr<Database> database) : database_(std::move(database)) {
  fontes_.append(&segredosDasConfiguracoes);
  fontes_.append(&segredosFiscais);
  adicionarFonte(&segredosPagamentos);
  adicionarFonte(&segredosCobranca);
  fontes_.append(&segredosCsc);
}

std::shared_ptr<Database> FraseProtecaoService::db() const {
  // Resolved at each call: without a database of its own, the service follows whichever one the
  // helper holds at that moment.
  return database_ ? database_ : DatabaseHelper::instance().database();
}

void FraseProtecaoService::adicionarFonte(Fonte fonte) { fontes_.append(std::move(fonte)); }

// Length is counted in QString units after the edge check, so 11 are refused and 12 pass. Spaces
// inside the phrase are accepted and count.
void FraseProtecaoService::validar(const QString& nova) {
  if (nova.trimmed() != nova)
    throw AppException(QStringLiteral("A frase de proteção não pode começar nem terminar com espaços."));
  if (nova.size() < kTamanhoMinimo)
    throw AppException(QStringLiteral("A frase de proteção deve ter pelo menos %1 caracteres.").arg(kTamanhoMinimo));
}

// Returns a complete list before the caller touches any secret, so rewriting rows never disturbs a
// query still being read. The order of the sources does not affect the counts.
QList<FraseProtecaoService::Segredo> FraseProtecaoService::coletar(DatabaseExecutor& executor) const {
  QList<Segredo> todos;
  for (const Fonte& f : fontes_) todos += f(executor);
  return todos;
}

// Writes nothing and does not call validar, so a phrase too short to be applied can still be
// analysed. Example: of 5 secrets, 3 open only with the current phrase, 1 only with the new one
// and 1 with neither; the result is segredos 5, legiveisAtual 3, legiveisNova 1, perdidos 3.
FraseProtecaoAnalise FraseProtecaoService::analisar(const QString& nova) const {
  const QString atual = ProtecaoSegredos::passphrase();
  FraseProtecaoAnalise a;
  for (const Segredo& s : coletar(*db())) {
    ++a.segredos;
    const bool agora = s.abrir(atual).has_value();
    // With an unchanged phrase the first answer is reused, sparing a second decryption, and
    // perdidos stays 0.
    const bool depois = nova == atual ? agora : s.abrir(nova).has_value();
    if (agora) ++a.legiveisAtual;
    if (depois) ++a.legiveisNova;
    if (agora && !depois) ++a.perdidos;
  }
  return a;
}

FraseProtecaoAnalise FraseProtecaoService::aplicar(const QString& nova, bool reencriptar) {
  validar(nova);
  const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("trocar a frase de proteção"), db());
  const QString atual = ProtecaoSegredos::passphrase();
  FraseProtecaoAnalise a;
  db()->transaction([&](DatabaseTransaction& tx) {
    // Collected through the transaction itself, so the secrets tested are read in the same unit of
    // work that rewrites them.
    for (const Segredo& s : coletar(tx)) {
      ++a.segredos;
      // The opened text is kept, not just whether it opened, because regravar needs it.
      const std::optional<QString> agora = s.abrir(atual);
      const bool depois = nova == atual ? agora.has_value() : s.abrir(nova).has_value();
      if (agora) ++a.legiveisAtual;
      if (depois) ++a.legiveisNova;
      // Only secrets that would be lost are rewritten. One that already opens under the new phrase
      // stays as it is, and one that opens under neither is left untouched and does not block the
      // change. The counts describe the state before rewriting: legiveisNova does not grow for a
      // secret re-encrypted here.
      if (agora && !depois) {
        ++a.perdidos;
        if (reencriptar) s.regravar(tx, nova, *agora);
      }
    }
    // Checked after the loop so the message carries the full total. No row has been rewritten on
    // this path, and the exception leaves the function before the passphrase is replaced.
    if (a.perdidos > 0 && !reencriptar) {
      throw AppException(QStringLiteral("A nova frase de proteção deixaria %1 segredo(s) guardado(s) ilegível(is). "
                                        "Marque a opção de recriptografar os segredos para trocar a frase.")
                             .arg(a.perdidos));
    }
  });
  // only after the rows are committed: a failure above leaves the old passphrase working
  ProtecaoSegredos::setPassphrase(nova);
  // Logs the number of rewritten secrets, never the phrase.
  Log::info(QStringLiteral("[EMPRESA_TELA] Frase de proteção da instalação alterada; %1 segredo(s) recriptografado(s).")
                .arg(reencriptar ? a.perdidos : 0));
  return a;
}
