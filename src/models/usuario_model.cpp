/*
 * Loads and saves user records and decides what a user may open or do. fromMap merges two
 * generations of column names with a permissions JSON, and toMap writes the newer names and
 * rebuilds that JSON from the fields. The module and action checks then combine the user's flags,
 * the stored lists, the optional effective permissions and the roles, returning at the first rule
 * that settles the answer, so the order of those rules is part of the behaviour. Branch access is
 * decided apart from them, from the scopes. PermissoesEfetivasModel::compute builds the code set
 * that the checks can consult.
 */
#include "models/usuario_model.h"

#include <nlohmann/json.hpp>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"

namespace {

// An invalid date is written as null rather than as a text, which lerData reads back as invalid
// again.
QVariant dataOuNulo(const QDateTime& t) { return t.isValid() ? QVariant(DateFormatter::toIsoString(t)) : QVariant(); }

QDateTime lerData(const QVariant& v) { return DateFormatter::parseIsoStringOrNull(v.toString()); }

// the value equals the integer 1 (an absent value counting as `absent`)
bool igualUm(const QVariantMap& m, const QString& k, bool absent) {
  // A key that is present but null is treated like a missing key.
  if (!m.contains(k) || m.value(k).isNull()) return absent;
  const QVariant v = m.value(k);
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  bool ok = false;
  // Going through text lets the integer 1 and the text "1" both match; 2, "true" as text and an
  // empty text give false.
  const qlonglong n = v.toString().toLongLong(&ok);
  return ok && n == 1;
}

// The presence of the key decides, not its value: a null under the first name is returned as it is
// and the second name is not tried.
QVariant primeiroValor(const QVariantMap& m, const QString& a, const QString& b = {}) {
  if (m.contains(a)) return m.value(a);
  if (!b.isEmpty() && m.contains(b)) return m.value(b);
  return {};
}

// Keeps null apart from empty text. toMap tests isNull on several of these fields to choose
// between a null column and a text.
QString textoUsuarioOuNulo(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Matches by fixed id or by a fragment of the upper-cased name, so "Gerente de Loja" counts
// through GEREN.
bool roleGerencia(const CargoModel& r) {
  const QString n = r.nome.toUpper();
  return r.id == QLatin1String("role-supervisor") || r.id == QLatin1String("role-gerencia") ||
         n.contains(QLatin1String("SUPERVIS")) || n.contains(QLatin1String("GEREN"));
}
// The name fragment must be given in upper case, since only the role's name is converted; the id
// is compared exactly.
bool roleIdOuNome(const CargoModel& r, const char* id, const char* nome) {
  return r.id == QLatin1String(id) || r.nome.toUpper().contains(QLatin1String(nome));
}

// The defaults are the answer when a row carries no readable permissions: no modules, no actions,
// zero tolerance and no restriction to the point of sale.
struct LeituraJson {
  QStringList modulos;
  QStringList acoes;
  double percentual = 0;
  bool somentePdv = false;
};

// Elements that are not strings are converted instead of dropped, so the number 5 becomes "5".
QStringList textos(const QJsonValue& v) {
  QStringList out;
  for (const QJsonValue& e : v.toArray()) out.append(e.isString() ? e.toString() : e.toVariant().toString());
  return out;
}

// Accepts the JSON as a map already decoded or as text. When both column names exist
// permissoes_json wins, even if its content turns out unreadable.
LeituraJson lerPermissoesJson(const QVariantMap& row) {
  LeituraJson r;
  QVariant raw;
  if (row.contains(QStringLiteral("permissoes_json")))
    raw = row.value(QStringLiteral("permissoes_json"));
  else if (row.contains(QStringLiteral("permissions_json")))
    raw = row.value(QStringLiteral("permissions_json"));
  else
    return r;
  QJsonObject obj;
  if (raw.typeId() == QMetaType::QVariantMap) {
    obj = QJsonObject::fromVariantMap(raw.toMap());
  } else if (raw.typeId() == QMetaType::QString || raw.typeId() == QMetaType::QByteArray) {
    QJsonParseError err{};
    const QJsonDocument d = QJsonDocument::fromJson(raw.toString().toUtf8(), &err);
    // Malformed text, or JSON that is not an object, gives the defaults and raises no error, so
    // the user still loads.
    if (err.error != QJsonParseError::NoError || !d.isObject()) return r;
    obj = d.object();
  } else {
    return r;
  }
  // Each field is checked for its type on its own, so one bad field does not discard the others.
  if (obj.value(QStringLiteral("modulos")).isArray()) r.modulos = textos(obj.value(QStringLiteral("modulos")));
  if (obj.value(QStringLiteral("acoes")).isArray()) r.acoes = textos(obj.value(QStringLiteral("acoes")));
  const QJsonValue pct = obj.value(QStringLiteral("percentual_tolerancia"));
  r.percentual = pct.isDouble() ? pct.toDouble() : 0;
  const QJsonValue sp = obj.value(QStringLiteral("somente_pdv"));
  // The flag may be stored as true, 1 or "1". The alternative key bloquear_modo_geral counts only
  // as a boolean, and either key is enough to set the restriction.
  r.somentePdv = (sp.isBool() && sp.toBool()) || (sp.isDouble() && sp.toDouble() == 1) ||
                 (sp.isString() && sp.toString() == QLatin1String("1")) ||
                 (obj.value(QStringLiteral("bloquear_modo_geral")).isBool() &&
                  obj.value(QStringLiteral("bloquear_modo_geral")).toBool());
  return r;
}

}  // namespace

// An empty id gets a fresh one, so a user built here has an identity before it is saved.
UsuarioModel::UsuarioModel(const QString& id_, const QString& nome_, const QString& login_, const QString& senha_,
                           const QString& cargo_, bool isAdmin_)
    : id(id_.isEmpty() ? UuidUtil::v7() : id_),
      nome(nome_),
      login(login_),
      senha(senha_),
      cargo(cargo_),
      isAdmin(isAdmin_),
      criadoEm(QDateTime::currentDateTime()) {}

QStringList UsuarioModel::roleIds() const {
  QStringList out;
  for (const CargoModel& r : roles) out.append(r.id);
  return out;
}

// Roles, scopes, overrides and effective permissions are loaded by the caller and attached
// unchanged; the row supplies the rest. Of these, only the scopes influence a field read here, the
// company.
UsuarioModel UsuarioModel::fromMap(const QVariantMap& row, const QList<CargoModel>& roles,
                                   const QList<UserScopeModel>& scopes,
                                   const QList<UsuarioPermissaoExcecaoModel>& overrides,
                                   const std::optional<PermissoesEfetivasModel>& effectivePermissions) {
  UsuarioModel u;
  u.id = row.value(QStringLiteral("id")).toString();
  if (u.id.isEmpty()) u.id = UuidUtil::v7();
  u.empresaId = textoUsuarioOuNulo(primeiroValor(row, QStringLiteral("empresa_id"), QStringLiteral("tenant_id")));
  if (u.empresaId.isEmpty()) {
    // Turns an empty text into a null string, so that toMap writes a null company when no scope
    // supplies one.
    u.empresaId = QString();
    for (const UserScopeModel& s : scopes) {
      // The first permitted company scope in list order wins; a denied one is passed over.
      if (s.scopeType == ScopeType::EMPRESA && s.permitido) {
        u.empresaId = s.scopeValue;
        break;
      }
    }
  }
  u.nome = primeiroValor(row, QStringLiteral("nome"), QStringLiteral("name")).toString();
  u.login = row.value(QStringLiteral("login")).toString();
  u.senha = primeiroValor(row, QStringLiteral("senha"), QStringLiteral("password_hash")).toString();
  // Normalised the same way as in toMap, so loading and saving do not alter the address; a blank
  // one becomes null.
  const QString email = row.value(QStringLiteral("email")).toString().trimmed().toLower();
  u.email = email.isEmpty() ? QString() : email;
  u.telefone = textoUsuarioOuNulo(row.value(QStringLiteral("telefone")));
  u.passwordHash = textoUsuarioOuNulo(row.value(QStringLiteral("password_hash")));
  u.fotoPath = textoUsuarioOuNulo(primeiroValor(row, QStringLiteral("foto_path"), QStringLiteral("photo_path")));
  const QVariant cargo = primeiroValor(row, QStringLiteral("cargo"), QStringLiteral("role"));
  u.cargo = cargo.isNull() ? QStringLiteral("Operador") : cargo.toString();
  u.ativo =
      igualUm(row, row.contains(QStringLiteral("ativo")) ? QStringLiteral("ativo") : QStringLiteral("active"), true);
  u.isAdmin = igualUm(row, QStringLiteral("is_admin"), false);

  const LeituraJson json = lerPermissoesJson(row);
  u.modulosPermitidos = json.modulos;
  u.acoesPermitidas = json.acoes;
  u.percentualToleranciaLimite = json.percentual;
  const QVariant sp = row.value(QStringLiteral("somente_pdv"));
  // A non-null column overrules the JSON in both directions: 0 here gives false even if the JSON
  // says true. The JSON is used only when the column is missing or null.
  if (row.contains(QStringLiteral("somente_pdv")) && !sp.isNull()) {
    u.somentePdv = (sp.typeId() == QMetaType::Bool && sp.toBool()) || sp.toString() == QLatin1String("1") ||
                   sp.toString() == QLatin1String("true");
  } else {
    u.somentePdv = json.somentePdv;
  }

  // A row without a version counts as version 1; a stored 0 stays 0.
  u.version = row.value(QStringLiteral("version")).isNull() ? 1 : row.value(QStringLiteral("version")).toInt();
  u.criadoEm = lerData(primeiroValor(row, QStringLiteral("criado_em"), QStringLiteral("created_at")));
  if (!u.criadoEm.isValid()) u.criadoEm = QDateTime::currentDateTime();
  u.atualizadoEm = lerData(primeiroValor(row, QStringLiteral("atualizado_em"), QStringLiteral("updated_at")));
  u.deletadoEm = lerData(primeiroValor(row, QStringLiteral("deletado_em"), QStringLiteral("deleted_at")));
  u.deletadoPor = textoUsuarioOuNulo(row.value(QStringLiteral("deletado_por")));
  u.ultimoAcesso = lerData(row.value(QStringLiteral("ultimo_acesso")));
  u.bloqueadoAte = lerData(row.value(QStringLiteral("bloqueado_ate")));
  u.roles = roles;
  u.scopes = scopes;
  u.overrides = overrides;
  u.effectivePermissions = effectivePermissions;
  return u;
}

// ordered_json keeps the order of insertion, so equal fields in equal list order give the same
// text. The keys are those lerPermissoesJson reads, and must change together with it.
QString UsuarioModel::permissoesJson() const {
  nlohmann::ordered_json j;
  // The array is created before the loop so that an empty list is written as [] and not left out.
  j["modulos"] = nlohmann::ordered_json::array();
  for (const QString& m : modulosPermitidos) j["modulos"].push_back(m.toStdString());
  j["acoes"] = nlohmann::ordered_json::array();
  for (const QString& a : acoesPermitidas) j["acoes"].push_back(a.toStdString());
  j["percentual_tolerancia"] = percentualToleranciaLimite;
  j["somente_pdv"] = somentePdv;
  return QString::fromStdString(j.dump());
}

// Trims and lower-cases the login and e-mail on the way out, leaving the object itself unchanged.
// somente_pdv is written twice, as a column and inside permissoes_json, both from the same field.
QVariantMap UsuarioModel::toMap() const {
  const QString e = email.trimmed().toLower();
  const QString t = telefone.trimmed();
  return {
      {QStringLiteral("id"), id},
      {QStringLiteral("empresa_id"), empresaId.isNull() ? QVariant() : QVariant(empresaId)},
      {QStringLiteral("nome"), nome.trimmed()},
      {QStringLiteral("login"), login.trimmed().toLower()},
      {QStringLiteral("senha"), senha.isNull() ? QStringLiteral("") : senha},
      {QStringLiteral("email"), e.isEmpty() ? QVariant() : QVariant(e)},
      {QStringLiteral("telefone"), telefone.isNull() ? QVariant() : QVariant(t)},
      {QStringLiteral("password_hash"), passwordHash.isNull() ? QVariant() : QVariant(passwordHash)},
      {QStringLiteral("foto_path"), fotoPath.isNull() ? QVariant() : QVariant(fotoPath)},
      {QStringLiteral("cargo"), cargo},
      {QStringLiteral("ativo"), ativo ? 1 : 0},
      {QStringLiteral("is_admin"), isAdmin ? 1 : 0},
      {QStringLiteral("somente_pdv"), somentePdv ? 1 : 0},
      {QStringLiteral("permissoes_json"), permissoesJson()},
      {QStringLiteral("version"), version},
      {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)},
      {QStringLiteral("atualizado_em"), dataOuNulo(atualizadoEm)},
      {QStringLiteral("deletado_em"), dataOuNulo(deletadoEm)},
      {QStringLiteral("deletado_por"), deletadoPor.isNull() ? QVariant() : QVariant(deletadoPor)},
      {QStringLiteral("ultimo_acesso"), dataOuNulo(ultimoAcesso)},
      {QStringLiteral("bloqueado_ate"), dataOuNulo(bloqueadoAte)},
  };
}

// Fields not set in the changes keep their present value, and fields outside this list, such as
// roles and permissions, are copied along as they are.
UsuarioModel UsuarioModel::copyWith(const Alteracoes& a) const {
  UsuarioModel u = *this;
  if (a.id) u.id = *a.id;
  if (a.empresaId) u.empresaId = *a.empresaId;
  if (a.fotoPath) u.fotoPath = *a.fotoPath;
  if (a.ativo) u.ativo = *a.ativo;
  if (a.atualizadoEm) u.atualizadoEm = *a.atualizadoEm;
  // Runs last, so a request to clear the photo wins over a new path given in the same call.
  if (a.limparFoto) u.fotoPath = QString();
  return u;
}

// Translates the older action names to permission codes; several names may share one code, as
// sangria_suprimento and sangria_caixa both give CASH_SANGRIA. A name not listed yields an empty
// string from value(), which callers test before using it. The table is built once, on first use.
const QHash<QString, QString>& UsuarioModel::legacyAcaoToCode() {
  static const QHash<QString, QString> map{
      {"cancelar_venda", "SALE_CANCEL"},
      {"devolucao_venda", "SALE_RETURN"},
      {"desconto_pdv", "PDV_DISCOUNT_APPLY"},
      {"abrir_fechar_caixa", "CASH_OPEN"},
      {"sangria_suprimento", "CASH_SANGRIA"},
      {"vender_fiado", "PDV_USE_CREDIT"},
      {"abrir_gaveta", "PDV_DRAWER_OPEN"},
      {"ajuste_estoque", "STOCK_MANUAL_ADJUST"},
      {"cancelar_financeiro", "FINANCIAL_MANUAL_CANCEL"},
      {"excluir_financeiro", "FINANCIAL_MANUAL_CANCEL"},
      {"ver", "SALE_VIEW"},
      {"incluir", "PRODUCT_MANAGE"},
      {"editar", "PRODUCT_MANAGE"},
      {"excluir", "PRODUCT_MANAGE"},
      {"suprimento_caixa", "CASH_SUPRIMENTO"},
      {"sangria_caixa", "CASH_SANGRIA"},
      {"fechar_caixa", "CASH_CLOSE"},
      {"cancelar_item", "PDV_REMOVE_ITEM"},
      {"emitir_nfe", "FISCAL_NFE_EMIT"},
      {"emitir_nfce", "FISCAL_NFCE_EMIT"},
      {"inutilizar_nfe", "FISCAL_INUTILIZE"},
      {"cancelar_nfe", "FISCAL_CANCEL"},
      {"ajuste_manual_estoque", "STOCK_MANUAL_ADJUST"},
      {"transferencia_estoque", "STOCK_TRANSFER"},
      {"configuracoes", "COMPANY_MANAGE"},
      {"gerenciar_usuarios", "USER_MANAGE"},
      {"gerenciar_roles", "ROLE_MANAGE"},
      {"sincronizacao", "sync:execute"},
  };
  return map;
}

// Lists for each module the codes that open it, where holding one of them is enough. A module
// missing here has no codes, so only the other rules of temPermissaoModulo can grant it.
const QHash<QString, QStringList>& UsuarioModel::modulePermissionMap() {
  static const QHash<QString, QStringList> map = [] {
    QHash<QString, QStringList> m;
    auto put = [&m](std::initializer_list<const char*> ids, const QStringList& codes) {
      for (const char* id : ids) m.insert(QString::fromLatin1(id), codes);
    };
    // These have no codes because temPermissaoModulo opens them through its own list; a new free
    // module has to be added there.
    put({"dashboard", "ajuda", "central_ajuda", "admin_ajuda"}, {});
    put({"cadastros"},
        {"CUSTOMER_VIEW", "CUSTOMER_MANAGE", "SUPPLIER_VIEW", "SUPPLIER_MANAGE", "PRODUCT_VIEW", "PRODUCT_MANAGE"});
    put({"clientes"}, {"CUSTOMER_VIEW", "CUSTOMER_MANAGE"});
    put({"fornecedores"}, {"SUPPLIER_VIEW", "SUPPLIER_MANAGE"});
    put({"produtos", "categorias", "promocoes", "etiquetas"}, {"PRODUCT_VIEW", "PRODUCT_MANAGE"});
    put({"servicos"}, {"PRODUCT_VIEW", "PRODUCT_MANAGE", "SALE_VIEW"});
    put({"vendas"}, {"SALE_VIEW", "SALE_CREATE", "PDV_VIEW", "PDV_ACCESS"});
    put({"pdv"}, {"PDV_VIEW", "PDV_ACCESS", "PDV_SALE_OPEN"});
    put({"pedidos", "orcamentos", "ordens_servico"}, {"SALE_VIEW", "SALE_CREATE"});
    put({"vendas_suspensas"}, {"PDV_VIEW", "PDV_VIEW_SUSPENDED_SALES"});
    put({"compras"}, {"PURCHASE_VIEW", "PURCHASE_ORDER_CREATE", "ENTRY_VIEW", "ENTRY_CREATE", "SUPPLIER_MANAGE"});
    put({"compras_pedidos", "compras_cotacoes"}, {"PURCHASE_VIEW", "PURCHASE_ORDER_CREATE"});
    put({"compras_entrada"}, {"ENTRY_VIEW", "ENTRY_CREATE"});
    put({"compras_manifesto"}, {"FISCAL_XML_VIEW", "FISCAL_XML_DOWNLOAD", "PURCHASE_VIEW", "ENTRY_VIEW"});
    put({"estoque"}, {"STOCK_VIEW", "STOCK_MANUAL_ADJUST", "STOCK_TRANSFER"});
    put({"posicao_estoque"}, {"STOCK_VIEW"});
    put({"movimentacoes_estoque"}, {"STOCK_VIEW", "STOCK_MANUAL_ADJUST"});
    put({"ajustes_perdas"}, {"STOCK_MANUAL_ADJUST", "STOCK_VIEW"});
    // the warehouses screen, for whoever consults or runs a warehouse operation
    put({"armazens"}, {"WAREHOUSE_VIEW", "WAREHOUSE_CREATE", "WAREHOUSE_EDIT", "WAREHOUSE_DISABLE",
                       "WAREHOUSE_SET_DEFAULT", "WAREHOUSE_TRANSFER", "WAREHOUSE_STOCK_VIEW", "STOCK_TRANSFER"});
    put({"financeiro"}, {"FINANCIAL_VIEW", "FINANCIAL_BALANCE_VIEW", "FINANCIAL_CREATE"});
    put({"contas_pagar", "contas_receber"}, {"FINANCIAL_VIEW", "FINANCIAL_CREATE", "FINANCIAL_SETTLEMENT"});
    put({"livro_caixa"}, {"FINANCIAL_VIEW", "FINANCIAL_BALANCE_VIEW", "CASH_BALANCE_VIEW"});
    put({"locais_conta"}, {"FINANCIAL_VIEW", "FINANCIAL_ACCOUNT_CREATE", "FINANCIAL_ACCOUNT_EDIT"});
    put({"formas_pagamento"}, {"FINANCIAL_VIEW", "COMPANY_MANAGE"});
    put({"plano_contas"}, {"FINANCIAL_VIEW", "FINANCIAL_ACCOUNT_CREATE"});
    put({"fiscal"}, {"FISCAL_NFCE_EMIT", "FISCAL_NFE_EMIT", "FISCAL_XML_VIEW", "REPORT_FISCAL"});
    put({"transporte"}, {"FISCAL_CTE_EMIT", "FISCAL_MDFE_EMIT"});
    put({"relatorios"}, {"REPORT_SALES", "REPORT_STOCK", "REPORT_FINANCIAL", "REPORT_FISCAL", "REPORT_EXPORT"});
    put({"configuracoes"}, {"COMPANY_MANAGE", "BRANCH_MANAGE", "USER_MANAGE", "ROLE_MANAGE"});
    put({"usuarios"}, {"USER_VIEW", "USER_CREATE", "USER_EDIT", "USER_MANAGE", "ROLE_MANAGE", "ROLE_VIEW"});
    put({"auditoria"}, {"AUDIT_VIEW", "REPORT_AUDIT"});
    put({"sincronizacao"}, {"sync:execute", "sincronizacao", "COMPANY_MANAGE"});
    put({"backup"}, {"COMPANY_MANAGE"});
    return m;
  }();
  return map;
}

// Grants come from several sources and the first match answers. Past the opening restriction, a
// source that does not match passes the question on, except for managers, whose branch gives the
// final answer.
bool UsuarioModel::temPermissaoModulo(const QString& modulo) const {
  // Stands before the administrator test, so a user restricted to the point of sale reaches only
  // pdv and vendas even as administrator.
  if (somentePdv && modulo != QLatin1String("pdv") && modulo != QLatin1String("vendas")) return false;
  if (isAdmin) return true;
  if (modulosPermitidos.contains(QStringLiteral("*")) || modulosPermitidos.contains(modulo)) return true;
  static const QStringList livres{"dashboard", "ajuda", "central_ajuda", "admin_ajuda"};
  if (livres.contains(modulo)) return true;

  const QStringList codes = modulePermissionMap().value(modulo);
  if (!codes.isEmpty()) {
    // A miss in the effective permissions does not end the search: the same codes are then looked
    // up in acoesPermitidas.
    if (effectivePermissions) {
      for (const QString& c : codes)
        if (effectivePermissions->can(c)) return true;
    }
    for (const QString& c : codes)
      if (acoesPermitidas.contains(c)) return true;
  }

  // The cargo must equal one of these words in full, ignoring case, whereas roles match by id or
  // name fragment in roleGerencia.
  const QString cargoUp = cargo.toUpper();
  static const QStringList gerentes{"ADMIN", "ADMINISTRADOR", "GERENTE", "GESTOR", "PROPRIETARIO", "SUPERVISOR"};
  bool gerente = gerentes.contains(cargoUp);
  for (const CargoModel& r : roles) gerente = gerente || roleGerencia(r);
  if (gerente) {
    // Managers get every module but usuarios and configuracoes, which need more. With cargo
    // "GERENTE" and no role-admin, estoque gives true and usuarios gives false, unless an earlier
    // rule granted it.
    if (modulo != QLatin1String("usuarios") && modulo != QLatin1String("configuracoes")) return true;
    if (cargoUp.contains(QLatin1String("ADMIN"))) return true;
    for (const CargoModel& r : roles)
      if (r.id == QLatin1String("role-admin")) return true;
    return false;
  }

  // Sector roles add up: each role opens its own modules, and a role that does not cover the
  // module leaves the decision to the next one.
  for (const CargoModel& r : roles) {
    if (roleIdOuNome(r, "role-financeiro", "FINANCEIRO")) {
      static const QStringList fin{"financeiro",       "livro_caixa",  "locais_conta",
                                   "formas_pagamento", "plano_contas", "relatorios"};
      // The prefix takes in contas_pagar and contas_receber without listing them.
      if (fin.contains(modulo) || modulo.startsWith(QLatin1String("contas_"))) return true;
    }
    if (roleIdOuNome(r, "role-fiscal", "FISCAL")) {
      static const QStringList fis{"fiscal", "transporte", "relatorios"};
      if (fis.contains(modulo)) return true;
    }
    if (roleIdOuNome(r, "role-compras", "COMPRA")) {
      static const QStringList com{"compras", "fornecedores", "produtos", "estoque", "armazens"};
      if (com.contains(modulo) || modulo.startsWith(QLatin1String("compras_"))) return true;
    }
    if (roleIdOuNome(r, "role-estoque", "ESTOQUE")) {
      static const QStringList est{"estoque",        "posicao_estoque", "movimentacoes_estoque",
                                   "ajustes_perdas", "produtos",        "armazens"};
      if (est.contains(modulo)) return true;
    }
  }
  return false;
}

// Accepts both older action names and permission codes. Here the administrator test comes first,
// so somentePdv does not narrow an administrator's actions as it does the modules.
bool UsuarioModel::temPermissaoAcao(const QString& acao) const {
  if (isAdmin) return true;
  if (somentePdv) {
    static const QStringList pdvAcoes{"desconto_pdv",   "abrir_gaveta",    "sangria_suprimento", "abrir_fechar_caixa",
                                      "cancelar_venda", "devolucao_venda", "vender_fiado"};
    // The gate looks at the name as given, before translation: "ver" is refused although it maps
    // to SALE_VIEW, while "SALE_VIEW" passes. Passing only lets the checks below run; it grants
    // nothing by itself. The pdv_ prefix ignores case, the other three do not.
    const bool permitida = acao.toLower().startsWith(QLatin1String("pdv_")) || pdvAcoes.contains(acao) ||
                           acao.startsWith(QLatin1String("CASH_")) || acao.startsWith(QLatin1String("SALE_")) ||
                           acao.startsWith(QLatin1String("PAYMENT_"));
    if (!permitida) return false;
  }
  // A grant under either form is enough: cancelar_venda is allowed by that name or by SALE_CANCEL.
  // The emptiness test keeps an unmapped action from being looked up as an empty code.
  const QString code = legacyAcaoToCode().value(acao);
  if (effectivePermissions && (effectivePermissions->can(acao) || (!code.isEmpty() && effectivePermissions->can(code))))
    return true;
  if (acoesPermitidas.contains(acao) || (!code.isEmpty() && acoesPermitidas.contains(code))) return true;

  // Without effective permissions this answers false, leaving the decision to cargo and roles.
  auto efetivaQualquer = [this](const QStringList& codes) {
    if (!effectivePermissions) return false;
    for (const QString& c : codes)
      if (effectivePermissions->can(c)) return true;
    return false;
  };
  auto temRole = [this](const QStringList& ids) {
    for (const CargoModel& r : roles)
      if (ids.contains(r.id)) return true;
    return false;
  };
  const QString cargoUp = cargo.toUpper();
  // These generic actions are not tied to one kind of record, so beyond the mapped PRODUCT_MANAGE,
  // a code for managing customers or suppliers, or for creating entries or financial records, also
  // allows them.
  if (acao == QLatin1String("incluir") || acao == QLatin1String("editar")) {
    if (efetivaQualquer({"PRODUCT_MANAGE", "CUSTOMER_MANAGE", "SUPPLIER_MANAGE", "ENTRY_CREATE", "FINANCIAL_CREATE"}))
      return true;
    if (cargoUp.contains(QLatin1String("ADMIN")) || cargoUp.contains(QLatin1String("GEREN")) ||
        cargoUp.contains(QLatin1String("SUPERVIS")))
      return true;
    return temRole({"role-admin", "role-supervisor", "role-gerencia"});
  }
  // Deletion has its own, different set of codes: FINANCIAL_CREATE alone allows incluir but not
  // excluir.
  if (acao == QLatin1String("excluir")) {
    if (efetivaQualquer({"PRODUCT_MANAGE", "CUSTOMER_MANAGE", "USER_DISABLE"})) return true;
    if (cargoUp.contains(QLatin1String("ADMIN")) || cargoUp.contains(QLatin1String("GEREN"))) return true;
    return temRole({"role-admin", "role-supervisor"});
  }
  return false;
}

bool UsuarioModel::podeAbrirGaveta() const {
  return temPermissaoAcao(QStringLiteral("abrir_gaveta")) || temPermissaoAcao(QStringLiteral("PDV_DRAWER_OPEN"));
}

// Without a valid date the user is not blocked, and the block ends at the stored instant itself,
// as the comparison is strict.
bool UsuarioModel::isBloqueado() const { return bloqueadoAte.isValid() && QDateTime::currentDateTime() < bloqueadoAte; }

// Looks only at the flags, cargo, role names and the two stored lists; effective permissions play
// no part. As with modules, somentePdv refuses even an administrator.
bool UsuarioModel::podeSincronizarOuAdministrar() const {
  if (somentePdv) return false;
  if (isAdmin) return true;
  static const QStringList cargos{"ADMIN", "ADMINISTRADOR", "GERENTE", "GESTOR", "PROPRIETARIO"};
  if (cargos.contains(cargo.toUpper())) return true;
  for (const CargoModel& r : roles) {
    const QString n = r.nome.toUpper();
    if (n.contains(QLatin1String("ADMIN")) || n.contains(QLatin1String("GEREN")) || n.contains(QLatin1String("GEST")))
      return true;
  }
  for (const char* a : {"sync:execute", "sincronizacao", "configuracoes_sistema"})
    if (acoesPermitidas.contains(QLatin1String(a))) return true;
  return modulosPermitidos.contains(QStringLiteral("configuracoes")) ||
         modulosPermitidos.contains(QStringLiteral("sincronizacao"));
}

// Role names take precedence over cargo and are joined in list order, as in "Caixa, Estoque". The
// administrator flag matters only when both are missing.
QString UsuarioModel::cargoOuPapel() const {
  if (!roles.isEmpty()) {
    QStringList nomes;
    for (const CargoModel& r : roles) nomes.append(r.nome);
    return nomes.join(QStringLiteral(", "));
  }
  if (!cargo.isEmpty()) return cargo;
  return isAdmin ? QStringLiteral("Administrador") : QStringLiteral("Operador");
}

// Gives the first permitted branch in list order, or a null string when there is none.
QString UsuarioModel::filialId() const {
  for (const UserScopeModel& s : scopes)
    if (s.scopeType == ScopeType::FILIAL && s.permitido) return s.scopeValue;
  return QString();
}

// A denied branch scope counts as well, so its mere presence switches podeAcessarFilial from open
// access to an explicit list.
bool UsuarioModel::temRestricaoFilial() const {
  for (const UserScopeModel& s : scopes)
    if (s.scopeType == ScopeType::FILIAL) return true;
  return false;
}

// With no branch scope every branch is open; with one, only branches permitted by an exact value
// are. A user whose only scope permits branch "A" gets true for "A" and false for "B". An empty
// branch is not checked against the list and gives true.
bool UsuarioModel::podeAcessarFilial(const QString& filial) const {
  if (isAdmin) return true;
  if (temRestricaoFilial() && !filial.isEmpty()) {
    for (const UserScopeModel& s : scopes)
      if (s.scopeType == ScopeType::FILIAL && s.scopeValue == filial && s.permitido) return true;
    return false;
  }
  return true;
}

PermissoesEfetivasModel PermissoesEfetivasModel::compute(const QSet<QString>& roleCodes, const QSet<QString>& grants,
                                                         const QSet<QString>& denies, const QVariantMap& parameters) {
  PermissoesEfetivasModel p;
  // Denials are taken out last, so they beat both roles and grants: roles {SALE_VIEW,
  // SALE_CANCEL}, grant {STOCK_VIEW} and denial {SALE_CANCEL} leave {SALE_VIEW, STOCK_VIEW}. The
  // parentheses are needed because - binds tighter than |; without them a denial would remove only
  // grants.
  p.codes = (roleCodes | grants) - denies;
  p.parameters = parameters;
  return p;
}
