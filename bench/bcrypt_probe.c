/* What bcrypt.dll costs a process under Wine, measured beside the notifier
 * (logon_cost.py --program). No word: nothing. "advapi32": LoadLibrary of
 * advapi32.dll, which brings the DLLs bcrypt.dll needs and the notifier
 * loads anyway. "bcrypt": that, then bcrypt.dll, whose Unix side loads
 * GnuTLS: what a build with keys loads beyond the notifier. "verify": that,
 * then one SHA-256 and ECDSA P-256 verification through the calls a build
 * with keys makes; exit code 0 only when it verifies. Prints the
 * milliseconds of each step. Both DLLs are loaded by name, not imported, so
 * without a word neither is mapped.
 *
 *   x86_64-w64-mingw32-gcc -Os -s -mwindows -o build/bcrypt_probe.exe bench/bcrypt_probe.c
 *   i686-w64-mingw32-gcc -Os -s -mwindows -o build/bcrypt_probe32.exe bench/bcrypt_probe.c
 */
#include <windows.h>
#include <bcrypt.h>
#include <stdio.h>
#include <string.h>

/* A throwaway key pair's public point and its signature (r, s) over TEXT,
 * made with openssl dgst -sha256 -sign. */
static const char TEXT[] = "What a build with keys verifies.\n";
static const unsigned char XY[64] = {
    0xe1, 0xba, 0x9d, 0x32, 0xf8, 0x13, 0x26, 0x7a, 0xbf, 0xfb, 0x85, 0x7d, 0x28, 0x2c, 0xbe, 0xdd,
    0x26, 0xd6, 0x34, 0xe3, 0xeb, 0x7a, 0x11, 0xbc, 0x3f, 0x9d, 0x4d, 0x40, 0xde, 0x62, 0xdf, 0xf8,
    0xd1, 0x8a, 0xca, 0x02, 0x57, 0xe8, 0x24, 0x2b, 0x30, 0x65, 0xb4, 0x44, 0xda, 0xc3, 0x9a, 0x29,
    0xa6, 0x7a, 0xdd, 0xc8, 0xea, 0x40, 0xb7, 0xba, 0x80, 0xc9, 0xb4, 0x70, 0x56, 0xda, 0x11, 0xfd};
static const unsigned char RS[64] = {
    0x6b, 0x2d, 0x8c, 0x7c, 0x87, 0xe2, 0x17, 0x1b, 0x28, 0x12, 0x45, 0x4a, 0xa6, 0x1d, 0xc3, 0x76,
    0xb8, 0x1b, 0x05, 0xd5, 0x46, 0x9e, 0x32, 0xf1, 0x3d, 0x66, 0x12, 0xc0, 0x86, 0x96, 0xcc, 0x0f,
    0x9d, 0x55, 0xca, 0x05, 0x70, 0xe8, 0xf3, 0x90, 0x96, 0x8d, 0x4a, 0xe2, 0x66, 0xa2, 0x92, 0x2d,
    0xdd, 0x4f, 0xac, 0x7d, 0x33, 0xe8, 0x8b, 0xa5, 0xc4, 0x2d, 0xa1, 0xc0, 0x17, 0x02, 0x32, 0x73};

typedef NTSTATUS(WINAPI *OpenFn)(BCRYPT_ALG_HANDLE *, LPCWSTR, LPCWSTR, ULONG);
typedef NTSTATUS(WINAPI *CreateHashFn)(BCRYPT_ALG_HANDLE, BCRYPT_HASH_HANDLE *, PUCHAR, ULONG, PUCHAR, ULONG, ULONG);
typedef NTSTATUS(WINAPI *HashDataFn)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG);
typedef NTSTATUS(WINAPI *FinishHashFn)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG);
typedef NTSTATUS(WINAPI *ImportFn)(BCRYPT_ALG_HANDLE, BCRYPT_KEY_HANDLE, LPCWSTR, BCRYPT_KEY_HANDLE *, PUCHAR, ULONG,
                                   ULONG);
typedef NTSTATUS(WINAPI *VerifyFn)(BCRYPT_KEY_HANDLE, void *, PUCHAR, ULONG, PUCHAR, ULONG, ULONG);

static double now_ms(void)
{
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return t.QuadPart * 1000.0 / f.QuadPart;
}

#define PROC(type, name) ((type)(void (*)(void))GetProcAddress(dll, name))

static int verify(HMODULE dll)
{
    OpenFn open = PROC(OpenFn, "BCryptOpenAlgorithmProvider");
    CreateHashFn create = PROC(CreateHashFn, "BCryptCreateHash");
    HashDataFn hashData = PROC(HashDataFn, "BCryptHashData");
    FinishHashFn finish = PROC(FinishHashFn, "BCryptFinishHash");
    ImportFn import = PROC(ImportFn, "BCryptImportKeyPair");
    VerifyFn check = PROC(VerifyFn, "BCryptVerifySignature");
    BCRYPT_ALG_HANDLE sha, ecdsa;
    BCRYPT_HASH_HANDLE hash;
    BCRYPT_KEY_HANDLE key;
    unsigned char digest[32], rs[64];
    struct {
        BCRYPT_ECCKEY_BLOB header;
        unsigned char xy[64];
    } blob = {{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32}, {0}};

    memcpy(blob.xy, XY, sizeof blob.xy);
    memcpy(rs, RS, sizeof rs);
    return open && create && hashData && finish && import && check &&
           open(&sha, BCRYPT_SHA256_ALGORITHM, NULL, 0) == 0 &&
           create(sha, &hash, NULL, 0, NULL, 0, 0) == 0 &&
           hashData(hash, (PUCHAR)TEXT, sizeof TEXT - 1, 0) == 0 && finish(hash, digest, sizeof digest, 0) == 0 &&
           open(&ecdsa, BCRYPT_ECDSA_P256_ALGORITHM, NULL, 0) == 0 &&
           import(ecdsa, NULL, BCRYPT_ECCPUBLIC_BLOB, &key, (PUCHAR)&blob, sizeof blob, 0) == 0 &&
           check(key, NULL, digest, sizeof digest, rs, sizeof rs, 0) == 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command, int show)
{
    (void)instance, (void)previous, (void)show;
    int steps = strcmp(command, "advapi32") == 0 ? 1 : strcmp(command, "bcrypt") == 0 ? 2
                : strcmp(command, "verify") == 0 ? 3 : 0;
    if (!steps)
        return 0;
    double start = now_ms();
    int ok = LoadLibraryW(L"advapi32.dll") != NULL;
    double advapi32 = now_ms();
    HMODULE dll = steps >= 2 ? LoadLibraryW(L"bcrypt.dll") : NULL;
    double bcrypt = now_ms();
    ok = ok && (steps < 2 || dll) && (steps < 3 || verify(dll));
    printf("advapi32 %.2f ms, bcrypt %.2f ms, verify %.2f ms\n", advapi32 - start, bcrypt - advapi32,
           now_ms() - bcrypt);
    return ok ? 0 : 1;
}
