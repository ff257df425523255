/*
 * Parses two embedded texts into read-only registers: a short list of units with their main
 * municipalities, and the full IBGE list with codes. Each is built once, on first use, inside a
 * function-local static, and the look-ups return references into it or values made from it. The
 * IBGE register takes its unit abbreviations from the short one, so the first code look-up builds
 * both, and that dependency must stay one-way. Code look-ups go through one normalised key of unit
 * and name; codigoIbgeDaCidade adds fallbacks for names that key misses.
 */
#include "core/data/localidades_embutidas.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

#include "core/data/municipios_ibge_dados.h"

namespace LocalidadesEmbutidas {
namespace {

// One line per unit: sigla;nome;código IBGE;região;municípios separados por "|".
constexpr const char* kDados =
    R"LOC(AC;Acre;12;Norte;Rio Branco|Cruzeiro do Sul|Sena Madureira|Tarauacá|Feijó|Brasiléia|Senador Guiomard|Plácido de Castro|Xapuri|Mâncio Lima
AL;Alagoas;27;Nordeste;Maceió|Arapiraca|Rio Largo|Palmeira dos Índios|União dos Palmares|Penedo|São Miguel dos Campos|Campo Alegre|Coruripe|Delmiro Gouveia|Marechal Deodoro
AP;Amapá;16;Norte;Macapá|Santana|Laranjal do Jari|Oiapoque|Porto Grande|Mazagão|Tartarugalzinho|Pedra Branca do Amapari|Vitória do Jari
AM;Amazonas;13;Norte;Manaus|Parintins|Itacoatiara|Manacapuru|Coari|Tabatinga|Maués|Tefé|Manicoré|Humaitá|Iranduba|São Gabriel da Cachoeira
BA;Bahia;29;Nordeste;Salvador|Feira de Santana|Vitória da Conquista|Camaçari|Juazeiro|Itabuna|Lauro de Freitas|Ilhéus|Jequié|Teixeira de Freitas|Barreiras|Alagoinhas|Porto Seguro|Simões Filho|Paulo Afonso|Eunápolis|Santo Antônio de Jesus|Valença|Candeias|Guanambi|Jacobina|Serrinha|Senhor do Bonfim|Luís Eduardo Magalhães|Dias d'Ávila|Itapetinga|Irecê|Campo Formoso|Casa Nova|Brumado|Bom Jesus da Lapa|Conceição do Coité|Itaberaba|Cruz das Almas
CE;Ceará;23;Nordeste;Fortaleza|Caucaia|Juazeiro do Norte|Maracanaú|Sobral|Crato|Itapipoca|Maranguape|Iguatu|Quixadá|Pacatuba|Aquiraz|Quixeramobim|Canindé|Russas|Crateús|Tianguá|Aracati|Cascavel|Pacajus|Icó|Morada Nova|Camocim|Acaraú|Tauá|Limoeiro do Norte
DF;Distrito Federal;53;Centro-Oeste;Brasília|Ceilândia|Samambaia|Taguatinga|Planaltina|Águas Claras|Guará|Gama|Recanto das Emas|Santa Maria|Sobradinho|São Sebastião|Vicente Pires|Paranoá|Riacho Fundo|Brazlândia
ES;Espírito Santo;32;Sudeste;Vitória|Vila Velha|Serra|Cariacica|Cachoeiro de Itapemirim|Linhares|São Mateus|Guarapari|Colatina|Aracruz|Viana|Nova Venécia|Barra de São Francisco|Marataízes|Santa Maria de Jetibá|Castelo|Domingos Martins
GO;Goiás;52;Centro-Oeste;Goiânia|Aparecida de Goiânia|Anápolis|Rio Verde|Águas Lindas de Goiás|Valparaíso de Goiás|Luziânia|Itumbiara|Senador Canedo|Catalão|Trindade|Formosa|Novo Gama|Jataí|Planaltina|Caldas Novas|Santo Antônio do Descoberto|Goianésia|Cidade Ocidental|Mineiros|Cristalina|Inhumas|Jaraguá|Quirinópolis|Niquelândia|Morrinhos|Porangatu
MA;Maranhão;21;Nordeste;São Luís|Imperatriz|São José de Ribamar|Timon|Caxias|Codó|Paço do Lumiar|Açailândia|Bacabal|Balsas|Santa Inês|Barra do Corda|Pinheiro|Chapadinha|Santa Luzia|Buriticupu|Grajaú|Itapecuru Mirim|Coroatá
MT;Mato Grosso;51;Centro-Oeste;Cuiabá|Várzea Grande|Rondonópolis|Sinop|Tangará da Serra|Sorriso|Lucas do Rio Verde|Primavera do Leste|Barra do Garças|Cáceres|Alta Floresta|Nova Mutum|Pontes e Lacerda|Juína|Campo Verde|Juara|Peixoto de Azevedo|Barra do Bugres
MS;Mato Grosso do Sul;50;Centro-Oeste;Campo Grande|Dourados|Três Lagoas|Corumbá|Ponta Porã|Naviraí|Nova Andradina|Aquidauana|Sidrolândia|Paranaíba|Maracaju|Coxim|Amambai|Rio Brilhante|Caarapó|Bonito|São Gabriel do Oeste
MG;Minas Gerais;31;Sudeste;Belo Horizonte|Uberlândia|Contagem|Juiz de Fora|Betim|Montes Claros|Ribeirão das Neves|Uberaba|Governador Valadares|Ipatinga|Sete Lagoas|Divinópolis|Santa Luzia|Ibirité|Poços de Caldas|Patos de Minas|Pouso Alegre|Teófilo Otoni|Barbacena|Sabará|Varginha|Conselheiro Lafaiete|Vespasiano|Araguari|Itabira|Passos|Ubá|Coronel Fabriciano|Muriaé|Ituiutaba|Lavras|Nova Serrana|Itajubá|Nova Lima|Paracatu|Itaúna|Caratinga|Patrocínio|Manhuaçu|Timóteo|São João del-Rei|Curvelo|Alfenas|João Monlevade|Três Corações|Viçosa|Cataguases|Ouro Preto|Unaí|Diamantina|Mariana
PA;Pará;15;Norte;Belém|Ananindeua|Santarém|Marabá|Parauapebas|Castanhal|Abaetetuba|Cametá|Marituba|Bragança|São Félix do Xingu|Barcarena|Altamira|Tucuruí|Paragominas|Tailândia|Breves|Itaituba|Redenção|Moju|Novo Repartimento|Oriximiná|Capanema|Santa Izabel do Pará
PB;Paraíba;25;Nordeste;João Pessoa|Campina Grande|Santa Rita|Patos|Bayeux|Sousa|Cabedelo|Cajazeiras|Guarabira|Sapé|Mamanguape|Queimadas|Pombal|Esperança|Monteiro|Catolé do Rocha|Alagoa Grande|Conde
PR;Paraná;41;Sul;Curitiba|Londrina|Maringá|Ponta Grossa|Cascavel|São José dos Pinhais|Foz do Iguaçu|Colombo|Guarapuava|Paranaguá|Araucária|Toledo|Apucarana|Campo Largo|Pinhais|Arapongas|Almirante Tamandaré|Piraquara|Umuarama|Cambé|Fazenda Rio Grande|Sarandi|Campo Mourão|Francisco Beltrão|Paranavaí|Pato Branco|Cianorte|Telêmaco Borba|Castro|Rolândia|Irati|União da Vitória|Ibiporã|Prudentópolis|Marechal Cândido Rondon|Cornélio Procópio|Medianeira
PE;Pernambuco;26;Nordeste;Recife|Jaboatão dos Guararapes|Olinda|Caruaru|Petrolina|Paulista|Cabo de Santo Agostinho|Camaragibe|Garanhuns|Vitória de Santo Antão|Igarassu|São Lourenço da Mata|Santa Cruz do Capibaribe|Abreu e Lima|Ipojuca|Serra Talhada|Araripina|Gravatá|Carpina|Goiana|Belo Jardim|Arcoverde|Ouricuri|Escada|Pesqueira|Surubim|Palmares|Bezerros
PI;Piauí;22;Nordeste;Teresina|Parnaíba|Picos|Piripiri|Floriano|Barras|Campo Maior|União|Altos|Esperantina|José de Freitas|Pedro II|Oeiras|São Raimundo Nonato|Miguel Alves|Luís Correia|Corrente|Uruçuí|Bom Jesus
RJ;Rio de Janeiro;33;Sudeste;Rio de Janeiro|São Gonçalo|Duque de Caxias|Nova Iguaçu|Niterói|Belford Roxo|Campos dos Goytacazes|São João de Meriti|Petrópolis|Volta Redonda|Macaé|Magé|Itaboraí|Cabo Frio|Angra dos Reis|Nova Friburgo|Barra Mansa|Teresópolis|Mesquita|Nilópolis|Maricá|Queimados|Rio das Ostras|Resende|Araruama|Itaguaí|Itaperuna|São Pedro da Aldeia|Japeri|Barra do Piraí|Saquarema|Seropédica|Três Rios|Valença|Guapimirim|Rio Bonito|Cachoeiras de Macacu|Paracambi|Mangaratiba|Casimiro de Abreu|Armação dos Búzios|Paraty
RN;Rio Grande do Norte;24;Nordeste;Natal|Mossoró|Parnamirim|São Gonçalo do Amarante|Macaíba|Ceará-Mirim|Caicó|Assú|São José de Mipibu|Currais Novos|Santa Cruz|Nova Cruz|Apodi|João Câmara|Canguaretama|Touros|Macau|Pau dos Ferros
RS;Rio Grande do Sul;43;Sul;Porto Alegre|Caxias do Sul|Canoas|Pelotas|Santa Maria|Gravataí|Viamão|Novo Hamburgo|São Leopoldo|Rio Grande|Alvorada|Passo Fundo|Sapucaia do Sul|Uruguaiana|Santa Cruz do Sul|Cachoeirinha|Bagé|Bento Gonçalves|Erechim|Guaíba|Lajeado|Ijuí|Esteio|Sapiranga|Farroupilha|Santana do Livramento|Alegrete|Santa Rosa|Venâncio Aires|Camaquã|Vacaria|Campo Bom|Montenegro|Cruz Alta|São Borja|Carazinho|São Gabriel|Taquara|Parobé|Canela|Gramado|Torres|Capão da Canoa|Tramandaí
RO;Rondônia;11;Norte;Porto Velho|Ji-Paraná|Ariquemes|Vilhena|Cacoal|Rolim de Moura|Jaru|Guajará-Mirim|Machadinho D'Oeste|Buritis|Pimenta Bueno|Ouro Preto do Oeste|Espigão D'Oeste|Nova Mamoré|Candeias do Jamari|Cerejeiras
RR;Roraima;14;Norte;Boa Vista|Rorainópolis|Caracaraí|Pacaraima|Cantá|Mucajaí|Alto Alegre|Bonfim|Amajari|Normandia
SC;Santa Catarina;42;Sul;Florianópolis|Joinville|Blumenau|São José|Chapecó|Itajaí|Criciúma|Jaraguá do Sul|Palhoça|Lages|Balneário Camboriú|Brusque|Tubarão|São Bento do Sul|Camboriú|Caçador|Navegantes|Concórdia|Rio do Sul|Gaspar|Biguaçu|Indaial|Itapema|Mafra|Canoinhas|Içara|Videira|São Francisco do Sul|Xanxerê|Guaramirim|Timbó|São Miguel do Oeste|Laguna|Imbituba|Curitibanos|Tijucas|Fraiburgo|Porto União
SP;São Paulo;35;Sudeste;São Paulo|Guarulhos|Campinas|São Bernardo do Campo|São José dos Campos|Santo André|Ribeirão Preto|Osasco|Sorocaba|Mauá|São José do Rio Preto|Mogi das Cruzes|Santos|Diadema|Jundiaí|Piracicaba|Carapicuíba|Bauru|Itaquaquecetuba|São Vicente|Franca|Praia Grande|Guarujá|Taubaté|Limeira|Suzano|Taboão da Serra|Sumaré|Barueri|Embu das Artes|São Carlos|Indaiatuba|Cotia|Marília|Americana|Itapevi|Araraquara|Jacareí|Hortolândia|Presidente Prudente|Rio Claro|Araçatuba|Ferraz de Vasconcelos|Santa Bárbara d'Oeste|Francisco Morato|Itapecerica da Serra|Itu|Bragança Paulista|Pindamonhangaba|Itapetininga|São Caetano do Sul|Franco da Rocha|Mogi Guaçu|Jaú|Botucatu|Atibaia|Santana de Parnaíba|Araras|Valinhos|Sertãozinho|Jandira|Ribeirão Pires|Votorantim|Barretos|Catanduva|Guaratinguetá|Caraguatatuba|Várzea Paulista|Tatuí|Salto|Poá|Ourinhos|Paulínia|Assis|Bertioga|Itanhaém|Ubatuba|São Sebastião|Lorena|Avaré|Mairiporã|Votuporanga|Cruzeiro|Caçapava|Lins|Bebedouro|Mogi Mirim|Pirassununga|Amparo|Fernandópolis|Jaboticabal|Vinhedo|Matão|Itapira|Campos do Jordão
SE;Sergipe;28;Nordeste;Aracaju|Nossa Senhora do Socorro|Lagarto|Itabaiana|São Cristóvão|Estância|Tobias Barreto|Simão Dias|Nossa Senhora da Glória|Propriá|Itabaianinha|Barra dos Coqueiros|Boquim|Umbaúba|Poço Redondo
TO;Tocantins;17;Norte;Palmas|Araguaína|Gurupi|Porto Nacional|Paraíso do Tocantins|Araguatins|Colinas do Tocantins|Guaraí|Tocantinópolis|Formoso do Araguaia|Dianópolis|Taguatinga|Miracema do Tocantins|Augustinópolis|Pedro Afonso)LOC";

// The list keeps the order of the units in kDados, which the hash does not; walks over all units
// therefore go through estados and use cidades only for look-up by abbreviation.
struct Registro {
  QList<Estado> estados;
  QHash<QString, QList<QString>> cidades;
};

// The lambda runs on the first call only; C++ makes other threads wait until it finishes. The
// object is never changed afterwards, so references into it stay valid while the program runs.
const Registro& registro() {
  static const Registro r = [] {
    Registro out;
    const QStringList linhas = QString::fromUtf8(kDados).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& linha : linhas) {
      const QStringList campos = linha.split(QLatin1Char(';'));
      // A line must give exactly five fields. A semicolon inside a municipality name would make
      // six and drop the whole unit without notice.
      if (campos.size() != 5) continue;
      // For the first line this gives sigla AC, nome Acre, codigoIbge 12 and regiao Norte;
      // campos[4] holds the municipalities. toInt yields 0 for text that is not a number.
      Estado e{campos[0], campos[1], campos[2].toInt(), campos[3]};
      out.estados.append(e);
      // The key is the abbreviation exactly as written in kDados, in capitals; a second line with
      // the same one would replace this list but add another entry to estados.
      out.cidades.insert(e.sigla, campos[4].split(QLatin1Char('|'), Qt::SkipEmptyParts));
    }
    return out;
  }();
  return r;
}

struct RegistroIbge {
  QList<Municipio> municipios;
  QHash<QString, QString> codigoPorUfENome;  // "SP|são paulo" -> "3550308"
};

// Both the building of the hash and its look-ups must use this key, or they stop meeting. Outer
// blanks and letter case are evened out, accents and inner blanks are not: " sp" with "SÃO PAULO"
// gives "SP|são paulo", but "Sao Paulo" gives "SP|sao paulo", a different key.
QString chaveUfNome(const QString& sigla, const QString& nome) {
  return sigla.trimmed().toUpper() + QLatin1Char('|') + nome.trimmed().toLower();
}

const RegistroIbge& registroIbge() {
  static const RegistroIbge r = [] {
    QHash<int, QString> siglaPorCodigo;
    // The raw texts name a unit by number only, so the short register is turned round: 35 leads to
    // SP. A unit code missing from kDados would leave its municipalities with an empty
    // abbreviation.
    for (const Estado& e : registro().estados) siglaPorCodigo.insert(e.codigoIbge, e.sigla);
    RegistroIbge out;
    out.municipios.reserve(5570);
    for (const char* texto : Dados::municipiosIbge()) {
      const QString linha = QString::fromUtf8(texto);
      const qsizetype sep = linha.indexOf(QLatin1Char(';'));
      const QString codigoUf = linha.left(sep);
      const QString sigla = siglaPorCodigo.value(codigoUf.toInt());
      for (const QString& item : linha.mid(sep + 1).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // Each item is five digits followed directly by the name. Under unit 35, "50308São Paulo"
        // splits into 50308 and São Paulo, and the unit's digits in front give 3550308. The codes
        // are joined as text, so leading zeros in the five digits survive.
        Municipio m{sigla, codigoUf + item.left(5), item.mid(5)};
        // Has to come before the append, which moves m's strings away. If two municipalities of a
        // unit shared a name, the later code would win here while the list kept both.
        out.codigoPorUfENome.insert(chaveUfNome(m.estadoSigla, m.nome), m.codigoIbge);
        out.municipios.append(std::move(m));
      }
    }
    return out;
  }();
  return r;
}

}  // namespace

const QList<Estado>& estados() { return registro().estados; }

// Matches the abbreviation as it stands: "SP" finds the list, "sp" or "SP " gives the empty one. A
// caller with free input has to trim and capitalise it first, as codigoIbgeDaCidade does.
const QList<QString>& cidadesDoEstado(const QString& sigla) {
  // Static because the function returns a reference, which must outlive the call even for an
  // unknown unit.
  static const QList<QString> vazia;
  const auto& mapa = registro().cidades;
  const auto it = mapa.constFind(sigla);
  return it == mapa.constEnd() ? vazia : *it;
}

// Builds a new list on each call. A name found in several units appears once for each, such as
// Cascavel under CE and PR, so a name alone does not identify a city.
QList<Cidade> todasAsCidades() {
  QList<Cidade> out;
  for (const Estado& e : estados()) {
    for (const QString& nome : cidadesDoEstado(e.sigla)) out.append({e.sigla, nome});
  }
  return out;
}

QList<Cidade> todasAsCidadesOrdenadas() {
  QList<Cidade> out = todasAsCidades();
  // By code unit, accented capitals follow all plain letters, so Águas Claras comes after Xapuri.
  // Stability keeps the Cascavel of CE ahead of that of PR, since CE comes first in kDados.
  std::stable_sort(out.begin(), out.end(), [](const Cidade& a, const Cidade& b) {
    return QString::compare(a.nome, b.nome, Qt::CaseSensitive) < 0;
  });
  return out;
}

const QList<Municipio>& municipiosIbge() { return registroIbge().municipios; }

QString codigoIbgeDoMunicipio(const QString& sigla, const QString& nome) {
  return registroIbge().codigoPorUfENome.value(chaveUfNome(sigla, nome));
}

// Tries the register as it is, then the Federal District's regions, then the table of other
// spellings; the first that answers wins.
QString codigoIbgeDaCidade(const QString& sigla, const QString& nome) {
  const QString codigo = codigoIbgeDoMunicipio(sigla, nome);
  if (!codigo.isEmpty()) return codigo;
  // cidadesDoEstado needs the exact abbreviation, so it is normalised here. The region name is
  // only trimmed before it is compared with the spelling in kDados: Ceilândia under DF gets
  // Brasília's code.
  const QString uf = sigla.trimmed().toUpper();
  // the Federal District is one municipality; its regions are not municipalities
  if (uf == QLatin1String("DF") && cidadesDoEstado(uf).contains(nome.trimmed())) return QStringLiteral("5300108");
  // names the register spells otherwise
  static const QHash<QString, QString> grafias = {
      {QStringLiteral("MG|são joão del-rei"), QStringLiteral("São João del Rei")},
      {QStringLiteral("PA|santa izabel do pará"), QStringLiteral("Santa Isabel do Pará")},
      {QStringLiteral("RN|assú"), QStringLiteral("Açu")},
      {QStringLiteral("RS|santana do livramento"), QStringLiteral("Sant'Ana do Livramento")},
      {QStringLiteral("SP|mogi mirim"), QStringLiteral("Moji Mirim")},
  };
  // The keys of grafias must have the form chaveUfNome produces, capitals for the unit and small
  // letters for the name, or an entry is never found.
  const auto it = grafias.constFind(chaveUfNome(uf, nome));
  // The spelling found gets one more plain look-up, with no further fallback: Mogi Mirim in SP
  // becomes Moji Mirim and is searched as "SP|moji mirim".
  return it == grafias.constEnd() ? QString() : codigoIbgeDoMunicipio(uf, *it);
}

}  // namespace LocalidadesEmbutidas
