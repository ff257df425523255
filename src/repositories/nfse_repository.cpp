#include "repositories/nfse_repository.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/movimentos_status.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/utils/document_normalizer.h"
#include "repositories/outbox_port.h"

namespace {

const QString kTabelaNfse = QStringLiteral("nfse");
const QString kTabelaEventos = QStringLiteral("nfse_eventos");

// The listing's DPS: what the list shows of the taker, the service and its values.
NfseDpsModel dpsParcial(const DbRow& r, const NfseModel& n) {
  const auto textoDe = [&r](const char* c) { return r.value(QString::fromLatin1(c)).toString(); };
  const auto inteiroDe = [&r](const char* c) { return r.value(QString::fromLatin1(c)).toLongLong(); };
  NfseDpsModel d;
  d.id = textoDe("dps_id");
  d.empresaId = n.empresaId;
  d.competencia = n.competencia;
  d.tomadorTipoPessoa = QStringLiteral("PJ");
  d.numero = 0;
  d.tomadorRazao = textoDe("tomador_razao");
  const QVariant doc = r.value(QStringLiteral("tomador_cnpj_cpf"));
  if (doc.isValid() && !doc.isNull()) d.tomadorCnpjCpf = doc.toString();
  d.municipioPrestacaoIbge = textoDe("municipio_prestacao_ibge");
  d.discriminacaoServico = textoDe("discriminacao_servico");
  d.valorServicoCentavos = inteiroDe("valor_servico_centavos");
  d.baseCalculoIssCentavos = d.valorServicoCentavos;
  d.aliquotaIss = r.value(QStringLiteral("aliquota_iss")).toDouble();
  d.valorIssCentavos = inteiroDe("valor_iss_centavos");
  d.valorLiquidoCentavos = inteiroDe("valor_liquido_centavos");
  return d.completado();
}

}  // namespace

NfseRepository::NfseRepository(Dependencias dependencias) : deps_(std::move(dependencias)) {}

std::shared_ptr<Database> NfseRepository::database() const {
  auto db = deps_.database ? deps_.database : DatabaseHelper::instance().database();
  DatabaseMigrations::garantirEstruturaFiscal(*db);
  return db;
}

std::optional<NfseDpsModel> NfseRepository::dpsPorId(Database& db, const QVariant& dpsId) const {
  if (!dpsId.isValid() || dpsId.isNull()) return std::nullopt;
  QueryOptions o;
  o.where = QStringLiteral("id = ?");
  o.whereArgs = {dpsId.toString()};
  o.limit = 1;
  const DbRows rows = db.query(QStringLiteral("nfse_dps"), o);
  if (rows.isEmpty()) return std::nullopt;
  return NfseDpsModel::fromMap(rows.first());
}

QList<NfseModel> NfseRepository::listar(const std::optional<QString>& empresaId, const std::optional<QString>& busca,
                                        const std::optional<QString>& status, int limite) const {
  QString sql = QStringLiteral(
      "SELECT n.*, d.tomador_razao, d.tomador_cnpj_cpf, d.discriminacao_servico, d.municipio_prestacao_ibge, "
      "d.valor_servico_centavos, d.valor_liquido_centavos, d.aliquota_iss, d.valor_iss_centavos "
      "FROM nfse n LEFT JOIN nfse_dps d ON n.dps_id = d.id WHERE 1=1");
  QVariantList args;
  if (empresaId && !empresaId->isEmpty()) {
    sql += QStringLiteral(" AND n.empresa_id = ?");
    args << *empresaId;
  }
  if (status && !status->isEmpty() && *status != QLatin1String("TODOS")) {
    sql += QStringLiteral(" AND n.status = ?");
    args << *status;
  }
  if (busca && !busca->trimmed().isEmpty()) {
    // documents are stored canonical: a document typed with its mask still finds them
    const QString termo = QLatin1Char('%') + busca->trimmed() + QLatin1Char('%');
    const QString documento = DocumentNormalizer::documentCharacters(*busca);
    const QString termoDocumento = documento.isEmpty() ? termo : QLatin1Char('%') + documento + QLatin1Char('%');
    const auto db = database();
    const QString dobrado = TextoDobradoSql::contendo(*busca);
    sql += QStringLiteral(
               " AND (n.chave_acesso LIKE ? OR CAST(n.numero_nfse AS TEXT) LIKE ? OR %1 OR "
               "d.tomador_cnpj_cpf LIKE ? OR d.tomador_cnpj_cpf LIKE ? OR %2)")
               .arg(TextoDobradoSql::contem(*db, QStringLiteral("d.tomador_razao")),
                    TextoDobradoSql::contem(*db, QStringLiteral("d.discriminacao_servico")));
    args << termo << termo << dobrado << termo << termoDocumento << dobrado;
  }
  sql += QStringLiteral(" ORDER BY n.data_emissao DESC, n.numero_nfse DESC LIMIT ? OFFSET ?");
  args << limite << 0;
  QList<NfseModel> out;
  for (const DbRow& r : database()->rawQuery(sql, args)) {
    NfseModel n = NfseModel::fromMap(r);
    const QVariant razao = r.value(QStringLiteral("tomador_razao"));
    if (razao.isValid() && !razao.isNull()) n.dps = dpsParcial(r, n);
    out << n;
  }
  return out;
}

std::optional<NfseModel> NfseRepository::obterPorId(const QString& id) const {
  auto db = database();
  QueryOptions o;
  o.where = QStringLiteral("id = ?");
  o.whereArgs = {id};
  o.limit = 1;
  const DbRows rows = db->query(kTabelaNfse, o);
  if (rows.isEmpty()) return std::nullopt;
  return NfseModel::fromMap(rows.first(), dpsPorId(*db, rows.first().value(QStringLiteral("dps_id"))));
}

std::optional<NfseModel> NfseRepository::obterPorDpsId(const QString& dpsId) const {
  auto db = database();
  QueryOptions o;
  o.where = QStringLiteral("dps_id = ?");
  o.whereArgs = {dpsId};
  o.limit = 1;
  const DbRows rows = db->query(kTabelaNfse, o);
  if (rows.isEmpty()) return std::nullopt;
  return NfseModel::fromMap(rows.first(), dpsPorId(*db, dpsId));
}

std::optional<NfseModel> NfseRepository::obterPorOrdemServico(const QString& ordemServicoId) const {
  auto db = database();
  const DbRows rows = db->rawQuery(QStringLiteral("SELECT n.* FROM nfse n INNER JOIN nfse_dps d ON n.dps_id = d.id "
                                                  "WHERE d.ordem_servico_id = ? ORDER BY n.data_emissao DESC LIMIT 1"),
                                   {ordemServicoId});
  if (rows.isEmpty()) return std::nullopt;
  return NfseModel::fromMap(rows.first(), dpsPorId(*db, rows.first().value(QStringLiteral("dps_id"))));
}

NfseModel NfseRepository::salvar(const NfseModel& nfse) const {
  auto db = database();
  return db->transaction([&](DatabaseTransaction& tx) { return salvar(tx, nfse); });
}

namespace {
// The DANFSe's PDF travels as base64 text (bytes have no JSON form); the pull takes it back.
QVariantMap nfseParaFila(QVariantMap linha) {
  const QVariant pdf = linha.value(QStringLiteral("danfse_pdf"));
  if (pdf.typeId() == QMetaType::QByteArray && !pdf.toByteArray().isEmpty())
    linha.insert(QStringLiteral("danfse_pdf"), QString::fromLatin1(pdf.toByteArray().toBase64()));
  return linha;
}
}  // namespace

NfseModel NfseRepository::salvar(DatabaseExecutor& tx, const NfseModel& nfse) const {
  if (!deps_.outbox) throw AppException(QStringLiteral("[NfseRepository] Fila de sincronização não informada."));
  NfseModel m = nfse.completado();
  [&] {
    // the stored row held: the copy's state is a move from the state stored now, never over it
    tx.rawUpdate(QStringLiteral("UPDATE nfse SET atualizado_em = atualizado_em WHERE id = ? OR chave_acesso = ?"),
                 {m.id, m.chaveAcesso});
    QueryOptions o;
    o.columns = {QStringLiteral("id"), QStringLiteral("sync_id"), QStringLiteral("status")};
    o.where = QStringLiteral("id = ? OR chave_acesso = ?");
    o.whereArgs = {m.id, m.chaveAcesso};
    o.limit = 1;
    const DbRows achados = tx.query(kTabelaNfse, o);
    if (achados.isEmpty()) {
      const QVariantMap linha = m.toMap();
      tx.insert(kTabelaNfse, linha);
      deps_.outbox->adicionarOutbox(tx, kTabelaNfse, m.syncId, QStringLiteral("INSERT"), nfseParaFila(linha), 1);
      return;
    }
    // the row found by its access key stays the same row: its events and work order point at its id
    m.id = achados.first().value(QStringLiteral("id")).toString();
    const QString syncGuardado = achados.first().value(QStringLiteral("sync_id")).toString();
    if (!syncGuardado.isEmpty()) m.syncId = syncGuardado;
    const QString guardado = achados.first().value(QStringLiteral("status")).toString();
    if (guardado != m.status)
      if (const auto recusa = MovimentosStatus::recusa(kTabelaNfse, QStringLiteral("status"), guardado, m.status))
        throw AppException(QStringLiteral("A NFS-e nº %1 está %2 e não pode ser gravada como %3. %4")
                               .arg(QString::number(m.numeroNfse), guardado, m.status, *recusa));
    const QVariantMap linha = m.toMap();
    if (tx.update(kTabelaNfse, linha, QStringLiteral("id = ? AND status = ?"), {m.id, guardado}) != 1)
      throw AppException(QStringLiteral("A NFS-e mudou em outro terminal. Abra-a novamente."));
    deps_.outbox->adicionarOutbox(tx, kTabelaNfse, m.syncId, QStringLiteral("UPDATE"), nfseParaFila(linha),
                                  OutboxPort::versaoDaLinha(linha));
  }();
  return m;
}

NfseEventoModel NfseRepository::salvarEvento(const NfseEventoModel& evento) const {
  auto db = database();
  return db->transaction([&](DatabaseTransaction& tx) { return salvarEvento(tx, evento); });
}

NfseEventoModel NfseRepository::salvarEvento(DatabaseExecutor& tx, const NfseEventoModel& evento) const {
  if (!deps_.outbox) throw AppException(QStringLiteral("[NfseRepository] Fila de sincronização não informada."));
  const NfseEventoModel m = evento.completado();
  QVariantMap linha = m.toMap();
  {
    QueryOptions o;
    o.columns = {QStringLiteral("id")};
    o.where = QStringLiteral("id = ?");
    o.whereArgs = {m.id};
    o.limit = 1;
    if (tx.query(kTabelaEventos, o).isEmpty()) {
      QVariantMap nova = linha;
      nova.insert(QStringLiteral("sync_id"), m.id);
      tx.insert(kTabelaEventos, nova);
    } else {
      tx.update(kTabelaEventos, linha, QStringLiteral("id = ?"), {m.id});
    }
    // events are registered once at the national system: the central server takes each as new
    deps_.outbox->adicionarOutbox(tx, kTabelaEventos, m.id, QStringLiteral("INSERT"), linha, 1);
  }
  return m;
}
