// The variables the code reads from libraries opened on first use (a stub can only stand in for a
// function). xmlsec's are constant strings its functions compare by content: copies of our own
// serve, checked against the library by the tests. libxml2's xmlFree is the pointer to the function
// the library frees its strings with: ours forwards to the library's current one.
#ifdef BALCORA_CARGA_TARDIA_XML

extern "C" {
using BalcoraLiberarXml = void (*)(void*);
__attribute__((visibility("hidden"))) void* balcora_ct_xml2_dado(const char* simbolo);

__attribute__((visibility("hidden"))) extern BalcoraLiberarXml xmlFree;
__attribute__((visibility("hidden"))) extern const unsigned char xmlSecDSigNs[];
__attribute__((visibility("hidden"))) extern const unsigned char xmlSecNodeSignature[];
__attribute__((visibility("hidden"))) extern const unsigned char xmlSecNodeSignedInfo[];
__attribute__((visibility("hidden"))) extern const unsigned char xmlSecNodeSignatureValue[];
__attribute__((visibility("hidden"))) extern const unsigned char xmlSecNodeDigestValue[];
__attribute__((visibility("hidden"))) extern const unsigned char xmlSecNodeX509Certificate[];
}

namespace {

void liberarXml(void* p) {
  static BalcoraLiberarXml* const real = static_cast<BalcoraLiberarXml*>(balcora_ct_xml2_dado("xmlFree"));
  // without the library nothing came from it: its stubs handed out only nulls
  if (real && *real) (*real)(p);
}

}  // namespace

BalcoraLiberarXml xmlFree = &liberarXml;
const unsigned char xmlSecDSigNs[] = "http://www.w3.org/2000/09/xmldsig#";
const unsigned char xmlSecNodeSignature[] = "Signature";
const unsigned char xmlSecNodeSignedInfo[] = "SignedInfo";
const unsigned char xmlSecNodeSignatureValue[] = "SignatureValue";
const unsigned char xmlSecNodeDigestValue[] = "DigestValue";
const unsigned char xmlSecNodeX509Certificate[] = "X509Certificate";

#endif
