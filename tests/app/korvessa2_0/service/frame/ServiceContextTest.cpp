// The per-call context's header check and what it keeps: a metadata session
// refused because another session made it is left as it was, idle, so that
// expiry still reaches it.
#include <gtest/gtest.h>

#include <vector>

#include "app/korvessa2_0/agent/meta/MetaSession.h"
#include "app/korvessa2_0/agent/meta/MetaSessionFactory.h"
#include "app/korvessa2_0/core/handles/HandleMgrJanitorBadHandle.h"
#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"
#include "app/korvessa2_0/service/errors/SoapError.h"
#include "app/korvessa2_0/service/frame/ServiceContext.h"
#include "app/korvessa2_0/service/session/SessionMgr.h"
#include "soapH.h"

TEST(ServiceContext, AMetadataSessionOfAnotherSessionIsRefusedAndLeftIdle)
{
    // Nothing runs the expiry passes but the test; with an idle time-out
    // below 0 a pass deletes every idle metadata session.
    SessionMgr* sessions = SessionMgr::instance(HouseKeeper(240), 10, 30, 900);
    MetaSessionFactory* factory = MetaSessionFactory::instance(HouseKeeper(240), 10, 30, -1);
    const uint64_t owner = sessions->newAuthorizationHandle();
    const uint64_t other = sessions->newAuthorizationHandle();
    sessions->unKeepAuthorizationHandle(owner);
    sessions->unKeepAuthorizationHandle(other);
    const uint64_t meta = factory->newMetaSession();
    factory->keepMetaSession(meta).setOwner(owner);
    factory->unKeepMetaSession(meta);

    struct soap* soap = soap_new();
    SOAP_ENV__Header header;
    header.qv__authorization_handle = other;
    header.qv__metaSession_handle = meta;
    soap->header = &header;
    {
        ServiceContext context(soap, "qv:ConnectionListOpen");
        SoapError errors("qv:ConnectionListOpen");
        EXPECT_FALSE(context.check(errors, kCheckAuthorization | kCheckMetaSession));
        const std::vector<ErrorElement> elements = errors.getElements();
        ASSERT_EQ(elements.size(), 1u);
        EXPECT_EQ(elements[0].getCode(), 164);
    }
    factory->janitor();
    EXPECT_THROW(factory->keepMetaSession(meta), HandleMgrJanitorBadHandle);

    soap->header = nullptr;
    soap_free(soap);
    MetaSessionFactory::destroyInstance();
    SessionMgr::destroyInstance();
}
