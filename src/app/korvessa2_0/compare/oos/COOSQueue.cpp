/*
 * Defines the queue sink and source methods, plus COOSInputFileHeader's constructor and
 * destructor. The sink's body owns the OOSRecQueue. A source made from a sink copies that queue
 * handle, so the sink and the source use one queue; a source made without a sink gets a queue of
 * its own. Each header gets a fresh body.
 */
#include "app/korvessa2_0/compare/oos/COOSInputFileHeader.h"
#include "app/korvessa2_0/compare/oos/COOSQueueInput.h"
#include "app/korvessa2_0/compare/oos/COOSQueueOutput.h"
#include "platform/kit/RWCancellation.h"

bool COOSQueueOutputImp::write(int32_t optype, int32_t status, int32_t reserved, int64_t time, const RowBuffer& source,
                               const RowBuffer& target, uint8_t flag)
{
    rwServiceCancellation();
    // counted raises getCount only when put answers true.
    return counted(queue_.imp().put(optype, status, reserved, time, source, target, flag));
}

void COOSQueueOutputImp::flush()
{
    queue_.imp().flush();
}

COOSQueueOutput::COOSQueueOutput() : COOSOutput(new COOSQueueOutputImp())
{ }

bool COOSQueueOutput::write(int32_t optype, int32_t status, int32_t reserved, int64_t time, const RowBuffer& source,
                            const RowBuffer& target, uint8_t flag)
{
    return queueImp().write(optype, status, reserved, time, source, target, flag);
}

void COOSQueueOutput::flush()
{
    queueImp().flush();
}

const OOSRecQueue& COOSQueueOutput::getQueue() const
{
    return queueImp().getQueue();
}

COOSQueueInput::COOSQueueInput() : COOSInput(new COOSQueueInputImp())
{ }

COOSQueueInput::COOSQueueInput(const COOSQueueOutput& output) : COOSInput(new COOSQueueInputImp(output.getQueue()))
{ }

COOSInputFileHeader::COOSInputFileHeader() : RWHandleBase(new COOSInputFileHeaderImp())
{ }

COOSInputFileHeader::~COOSInputFileHeader() = default;
