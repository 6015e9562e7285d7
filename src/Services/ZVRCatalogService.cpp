/*
 * Posts a default-built catalog request to the catalog URL with the session cookie.
 */
#include "Services/ZVRCatalogService.h"

#include "Utils/ZVRURLUtil.h"

void ZVRCatalogService::getCatalogList() {
    ZVRCatalogRequest request;
    post(ZVRURLUtil::getCatalogUrl(), request, Cookie::Session);
}
