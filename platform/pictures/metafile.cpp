#include "pictures/metafile.h"
namespace plat::pictures {
std::unique_ptr<Metafile> Metafile::Load(Bytes) {
    return nullptr;
}
void Metafile::Play(HDC, double, double, double, double, const RECT&) const {}
}  // namespace plat::pictures
